/*
 * Lets Lua read and reset the counters kept by the g_stats object, through a table of plain member
 * bindings: general and slow entries, sleep time and widget information.
 */
#include "luaapi/arearegistrations.h"

#include "core/stats.h"
#include "lua/luabinder.h"

void luaapi::registerStatsLuaApi()
{
    g_lua.bindSingletonFunctions("g_stats", &g_stats, {
        {"types", &Stats::types},
        {"get", &Stats::get},
        {"clear", &Stats::clear},
        {"clearAll", &Stats::clearAll},
        {"getSlow", &Stats::getSlow},
        {"clearSlow", &Stats::clearSlow},
        {"getSleepTime", &Stats::getSleepTime},
        {"resetSleepTime", &Stats::resetSleepTime},
        {"getWidgetsInfo", &Stats::getWidgetsInfo},
    });
}
