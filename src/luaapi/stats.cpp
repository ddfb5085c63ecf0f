#include "luaapi/arearegistrations.h"

#include "core/stats.h"
#include "lua/luabinder.h"

void luaapi::registerStatsLuaApi()
{
    g_lua.registerSingletonClass("g_stats");
    g_lua.bindSingletonFunction("g_stats", "types", &Stats::types, &g_stats);
    g_lua.bindSingletonFunction("g_stats", "get", &Stats::get, &g_stats);
    g_lua.bindSingletonFunction("g_stats", "clear", &Stats::clear, &g_stats);
    g_lua.bindSingletonFunction("g_stats", "clearAll", &Stats::clearAll, &g_stats);
    g_lua.bindSingletonFunction("g_stats", "getSlow", &Stats::getSlow, &g_stats);
    g_lua.bindSingletonFunction("g_stats", "clearSlow", &Stats::clearSlow, &g_stats);
    g_lua.bindSingletonFunction("g_stats", "getSleepTime", &Stats::getSleepTime, &g_stats);
    g_lua.bindSingletonFunction("g_stats", "resetSleepTime", &Stats::resetSleepTime, &g_stats);
    g_lua.bindSingletonFunction("g_stats", "getWidgetsInfo", &Stats::getWidgetsInfo, &g_stats);
}
