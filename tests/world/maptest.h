#pragma once

#include <memory>
#include <string>
#include <vector>

#include "world/map.h"
#include "world/maplistener.h"
#include "world/minimap.h"
#include "worldtest.h"

// A view that writes down what the map tells it, one line a call.
class RecordingView : public MapListener
{
public:
    void onTileUpdate(const Position& position, const ThingPtr& thing, TileChange change) override
    {
        calls.push_back(fmt::format("tile {} {} {}", position, thing ? "thing" : "none", static_cast<int>(change)));
        things.push_back(thing);
    }
    void centralPositionChanged() override { calls.push_back("centre"); }
    void updateLight() override { calls.push_back("light"); }
    void followCreature(const CreaturePtr& creature) override
    {
        calls.push_back(creature ? "follow" : "follow none");
    }

    std::vector<std::string> calls;
    std::vector<ThingPtr> things;
};

// The world fixture with g_map started, and a recording view on it.
class MapTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        g_minimap.init();
        g_map.init();
        g_map.addMapView(m_view);
    }
    void TearDown() override
    {
        g_map.removeMapView(m_view);
        g_map.clean();
        // The next test starts from the map's first state.
        g_map.setCentralPosition(Position());
        g_map.setFloatingEffect(true);
        g_map.setLight(Light{});
        g_minimap.terminate();
        WorldTest::TearDown();
    }

    // An item on a new tile at the position.
    static ItemPtr put(uint16_t id, const Position& position)
    {
        auto thing = item(id);
        g_map.addThing(thing, position);
        return thing;
    }
    static size_t chunkCount(uint8_t z) { return g_map.getFloors().at(z).chunks.size(); }

    std::shared_ptr<RecordingView> m_view = std::make_shared<RecordingView>();
};
