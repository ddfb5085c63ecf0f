/*
 * Builds a Lua array with the icon's values at indices 1 to 3 and returns 1, the number of
 * results.
 */
#include "world/creatureluacasts.h"

#include "lua/luainterface.h"
#include "world/creature.h"

int push_luavalue(const CreatureIcon& icon)
{
    g_lua.createTable(3, 0);
    g_lua.pushInteger(icon.first);
    g_lua.rawSeti(1);
    g_lua.pushInteger(icon.second);
    g_lua.rawSeti(2);
    g_lua.pushInteger(icon.count);
    g_lua.rawSeti(3);
    return 1;
}
