#pragma once

#include <string>

#include "common/assetgen.h"
#include "world/creature.h"
#include "world/localplayer.h"
#include "world/monster.h"
#include "world/npc.h"
#include "world/paperdoll.h"
#include "world/paperdollmanager.h"
#include "world/player.h"
#include "worldtest.h"

// The world tests' fixture with the creature kinds and paperdolls known to
// Lua, and the synthetic set's outfit (creature type 1) loaded.
class KindsTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        assetgen::SyntheticSet::useVersion();
        assetgen::writeSyntheticSet(m_dir.path().string());
        ASSERT_TRUE(g_things.loadDat("things"));
        g_lua.registerClass<Creature, Thing>();
        g_lua.registerClass<Player, Creature>();
        g_lua.registerClass<LocalPlayer, Player>();
        g_lua.registerClass<Monster, Creature>();
        g_lua.registerClass<Npc, Creature>();
        g_lua.registerClass<Paperdoll>();
    }
    void TearDown() override
    {
        g_paperdolls.clear();
        WorldTest::TearDown();
    }

    // Gives `object` a handler of `field` that appends "field(a,b,...)" to
    // `events`, each argument as tostring shows it, and keeps the arguments
    // in the Lua table `last`.
    static void recordCall(LuaObject& object, const std::string& field)
    {
        g_lua.evaluateExpression(
            "function(self, ...) last = {...} local shown = {} "
            "for i = 1, select('#', ...) do shown[i] = tostring((select(i, ...))):gsub(' ', '') end "
            "table.insert(events, '" +
            field + "(' .. table.concat(shown, ',') .. ')') end");
        object.luaSetField(field);
    }
    // The same for a field of a global table.
    static void recordGlobalCall(const std::string& global, const std::string& field)
    {
        g_lua.runBuffer(global + " = " + global + " or {} function " + global + "." + field +
                            "(...) local shown = {} for i = 1, select('#', ...) do shown[i] = tostring((select(i, "
                            "...))):gsub(' ', '') end table.insert(events, '" +
                            field + "(' .. table.concat(shown, ',') .. ')') end",
                        "=record");
    }
};
