#pragma once

#include <string>

#include "lua/luabinder.h"
#include "world/creature.h"
#include "worldtest.h"

// The world fixture with the creature class in Lua and a recorder of the
// events a creature raises, with their arguments.
class CreatureTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        g_lua.bindClassMemberFunction<Creature>("isRemoved", &Creature::isRemoved);
        g_lua.bindClassMemberFunction<Creature>("isWalking", &Creature::isWalking);
    }

    // Gives `object` a handler `field` that appends "<field>(<args>)" to
    // the Lua list `events`; a position reads "x:y:z", an outfit "o<type>",
    // and `state` (Lua code over `self`) is appended in brackets.
    static void recordArgs(LuaObject& object, const std::string& field, const std::string& state = "")
    {
        g_lua.evaluateExpression("function(self, ...) local parts = {} for i = 1, select('#', ...) do "
                                 "local v = select(i, ...) if type(v) == 'table' then "
                                 "v = v.x and (v.x .. ':' .. v.y .. ':' .. v.z) or ('o' .. v.type) end "
                                 "parts[#parts + 1] = tostring(v) end "
                                 "local text = '" + field + "(' .. table.concat(parts, ',') .. ')' " +
                                 (state.empty() ? "" : "text = text .. '[' .. tostring(" + state + ") .. ']' ") +
                                 "table.insert(events, text) end");
        object.luaSetField(field);
    }
    void TearDown() override
    {
        if (m_clockDriven)
            g_clock.update();
        WorldTest::TearDown();
    }

    // Drives the program clock to `millis` past a start of its own and runs
    // what fell due.
    void setClock(int64_t millis)
    {
        m_clockDriven = true;
        g_clock.setMicros((millis + 1'000'000) * 1000);
        g_dispatcher.poll();
    }

    static void clearEvents() { g_lua.runBuffer("events = {}", "=world"); }

    static Outfit lookType(uint16_t type)
    {
        Outfit outfit;
        outfit.setCategory(ThingCategoryCreature);
        outfit.setLookType(type);
        return outfit;
    }

    CreaturePtr m_creature = Creature::create();
    bool m_clockDriven{false};
};
