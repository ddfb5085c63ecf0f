#pragma once

// A map widget on the test window over the synthetic set.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "graphics/coordsbuffer.h"
#include "view/uimap.h"
#include "viewdrawtest.h"
#include "world/item.h"
#include "world/map.h"
#include "world/minimap.h"
#include "world/tile.h"

inline const GLTest::Rgba GroundColour{40, 160, 60, 255};
inline const GLTest::Rgba WallColour{128, 128, 128, 255};
inline const GLTest::Rgba ItemColour{220, 30, 30, 255};
inline const GLTest::Rgba Black{0, 0, 0, 255};
inline const GLTest::Rgba Blue{0, 0, 255, 255};

// A 600 x 354 map widget at the window's top-left corner, on a blue
// background, over a field of ground around (100, 100, 7). Its map rect is
// 480 x 352 at (60, 1): tile (100 + dx, 100 + dy) of the camera floor lies
// at (284 + 32 dx, 161 + 32 dy).
class UIMapDrawTest : public ViewDrawTest
{
protected:
    static constexpr int CameraLeft = 284;
    static constexpr int CameraTop = 161;

    void SetUp() override
    {
        ViewDrawTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        g_lua.registerClass<UIMap, UIWidget>();
        g_minimap.init();
        g_map.init();
        m_map = addWidget<UIMap>();
        resize(Rect(0, 0, 600, 354));
        m_map->setBackgroundColor(Color::blue);
    }
    void TearDown() override
    {
        if (IsSkipped())
            return;
        m_map->destroy();
        m_map.reset();
        g_map.clean();
        g_map.setCentralPosition(Position());
        g_minimap.terminate();
        ViewDrawTest::TearDown();
    }

    // The widget hears of its new rect when the dispatcher runs.
    void resize(const Rect& rect)
    {
        m_map->setRect(rect);
        g_dispatcher.poll();
    }
    static void lay(uint16_t id, const Position& position) { g_map.addThing(Item::create(id), position); }
    static void layField(const Position& centre, int half)
    {
        for (int x = -half; x <= half; ++x)
            for (int y = -half; y <= half; ++y)
                lay(assetgen::SyntheticSet::Ground, Position(centre.x + x, centre.y + y, centre.z));
    }
    // One frame as the client records it, composed on the window.
    void mapFrame()
    {
        m_map->updateMapRect();
        m_map->getMapView()->preLoad();
        m_map->draw(DrawPoolType::MAP);
        drawFrame();
    }
    void mapFrames()
    {
        mapFrame();
        mapFrame();
    }
    // The pixel a few pixels into tile (dx, dy) of the camera floor.
    Rgba tilePixel(int dx, int dy, int inset = 12) const
    {
        return pixel(CameraLeft + 32 * dx + inset, CameraTop + 32 * dy + inset);
    }

    // What the main thread drew of the map pool's last recording, besides
    // its actions.
    static std::vector<const DrawObject*> mapDraws()
    {
        std::vector<const DrawObject*> draws;
        for (const DrawObject& object : g_drawPool.get(DrawPoolType::MAP)->getDrawObjects()) {
            if (!object.action && object.coords)
                draws.push_back(&object);
        }
        return draws;
    }
    // The vertices drawn at an opacity (within 0.005).
    static int verticesAt(float opacity)
    {
        int vertices = 0;
        for (const DrawObject* draw : mapDraws()) {
            if (std::abs(draw->state.opacity - opacity) < 0.005f)
                vertices += draw->coords->getVertexCount();
        }
        return vertices;
    }

    std::shared_ptr<UIMap> m_map;
};
