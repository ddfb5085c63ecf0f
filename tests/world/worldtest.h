#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/assetgen.h"
#include "common/files.h"
#include "common/tempdir.h"
#include "core/clock.h"
#include "events/eventdispatcher.h"
#include "features/gamefeatures.h"
#include "lua/luainterface.h"
#include "lua/luavaluecasts.h"
#include "resources/resourcemanager.h"
#include "things/thingtypemanager.h"
#include "ui/uiwidget.h"
#include "world/attachableobject.h"
#include "world/attachedeffect.h"
#include "world/attachedeffectmanager.h"
#include "world/attachedwidgetrecord.h"
#include "world/container.h"
#include "world/creature.h"
#include "world/item.h"
#include "world/localplayer.h"
#include "world/paperdoll.h"
#include "world/thing.h"
#include "world/tile.h"

// Item types of the world tests, by client id. Definitions are stored as a
// 1098 file lays them out: a stored code c above 16 is attribute c - 1.
namespace worldtypes {
constexpr uint16_t Ground = 100;     // speed 150
constexpr uint16_t Border = 101;
constexpr uint16_t Wall = 102;       // on bottom, not walkable, hook south
constexpr uint16_t Common = 103;
constexpr uint16_t Coins = 104;      // stackable, 4 x 2 patterns
constexpr uint16_t Fluid = 105;      // fluid container, 4 x 4 patterns
constexpr uint16_t Raised = 106;     // elevation 8
constexpr uint16_t Picture = 107;    // hangable, 3 x 1 patterns
constexpr uint16_t Splash = 108;
constexpr uint16_t OnTop = 109;
constexpr uint16_t Blocker = 110;    // blocks projectiles
constexpr uint16_t Effect = 1;       // one effect of two phases
constexpr uint16_t Human = 1;        // creature: 4 directions, 2 addons, mounted z, 2 layers
constexpr uint16_t Horse = 2;        // creature: 4 directions, one layer
constexpr uint16_t Walker = 3;       // creature: 4 directions, 4 phases
} // namespace worldtypes

// One dispatcher for the whole program: a shut-down one takes no posts.
inline void initDispatcherOnce()
{
    static const bool s_dispatcher = (g_dispatcher.init(), true);
    (void)s_dispatcher;
}

// A fresh Lua state knows the classes a drawn creature and the local player
// hand to Lua.
inline void registerCreatureLuaClasses()
{
    g_lua.registerClass<AttachableObject>();
    g_lua.registerClass<Thing, AttachableObject>();
    g_lua.registerClass<Creature, Thing>();
    g_lua.registerClass<Player, Creature>();
    g_lua.registerClass<LocalPlayer, Player>();
    g_lua.registerClass<Paperdoll>();
}

// Writes and loads the world tests' definition file, and gives each test a
// Lua state with the world classes, a running dispatcher and a client
// version of its own.
class WorldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_resources.init("world_tests");
        ASSERT_TRUE(g_resources.addSearchPath(m_dir.path().string()));
        useVersion(1098, {18});
        g_things.init();
        ::writeFile(m_dir.file("world.dat"), assetgen::writeDat(definitions(), assetgen::DatLayout{}));
        ASSERT_TRUE(g_things.loadDat("world.dat"));
        initDispatcherOnce();
        g_lua.init();
        g_lua.registerClass<AttachableObject>();
        g_lua.registerClass<Thing, AttachableObject>();
        g_lua.registerClass<Item, Thing>();
        g_lua.registerClass<Creature, Thing>();
        g_lua.registerClass<Tile, AttachableObject>();
        g_lua.registerClass<Container>();
        g_lua.registerClass<AttachedEffect>();
        g_lua.registerClass<UIWidget>();
        g_lua.runBuffer("events = {}", "=world");
    }
    void TearDown() override
    {
        g_attachedEffects.clear();
        g_attachedWidgets.clear();
        g_dispatcher.poll();
        g_lua.terminate();
        g_things.terminate();
        g_gameFeatures.setClientVersion(0);
        g_resources.terminate();
    }

    // Exactly these features: a new client version clears the others.
    static void useVersion(uint16_t version, std::initializer_list<int> features = {})
    {
        g_gameFeatures.setClientVersion(0);
        g_gameFeatures.setClientVersion(version);
        for (int feature : features)
            g_gameFeatures.enableFeature(feature);
    }

    // Gives `object` a handler `field` that appends "<field>" to the Lua
    // list `events`.
    static void recordEvent(LuaObject& object, const std::string& field)
    {
        g_lua.evaluateExpression("function() table.insert(events, '" + field + "') end");
        object.luaSetField(field);
    }
    static std::vector<std::string> events()
    {
        g_lua.evaluateExpression("table.concat(events, ' ')");
        const auto text = g_lua.popValue<std::string>();
        std::vector<std::string> result;
        for (size_t at = 0; at < text.size();) {
            const size_t end = std::min(text.find(' ', at), text.size());
            result.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return result;
    }

    static ItemPtr item(uint16_t id) { return Item::create(id); }

    TempDir m_dir;

protected:
    static std::string u16(uint16_t value) { return assetgen::Bytes().u16(value).data(); }
    static assetgen::DatType type(std::vector<std::pair<uint8_t, std::string>> attributes, uint8_t patternX = 1,
                                  uint8_t patternY = 1, uint8_t phases = 1)
    {
        assetgen::DatType result;
        result.attributes = std::move(attributes);
        auto& group = result.groups.front();
        group.patternX = patternX;
        group.patternY = patternY;
        group.phases = phases;
        group.sprites.assign(size_t(patternX) * patternY * phases, 0);
        return result;
    }
    static assetgen::DatFile definitions()
    {
        assetgen::DatFile file;
        file.items = {
            type({{0, u16(150)}}),               // ground
            type({{1, {}}}),                     // border
            type({{2, {}}, {12, {}}, {19, {}}}), // wall: on bottom, not walkable, hook south (stored 19)
            type({}),                            // common
            type({{5, {}}}, 4, 2),               // coins
            type({{10, {}}}, 4, 4),              // fluid container
            type({{26, u16(8)}}),                // elevation (stored 26)
            type({{18, {}}}, 3, 1),              // hangable (stored 18)
            type({{11, {}}}, 4, 4),              // splash
            type({{3, {}}}),                     // on top
            type({{14, {}}}),                    // blocks projectiles
        };
        file.effects = {type({}, 1, 1, 2)};
        file.effects.resize(13, type({})); // 13: the look of a hidden creature
        auto human = type({}, 4, 3);
        human.groups.front().patternZ = 2;
        human.groups.front().layers = 2;
        human.groups.front().sprites.assign(4 * 3 * 2 * 2, 0);
        file.creatures = {human, type({}, 4, 1), type({}, 4, 1, 4)};
        return file;
    }
};
