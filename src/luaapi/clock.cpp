#include "luaapi/arearegistrations.h"

#include "core/clock.h"
#include "lua/luabinder.h"

void luaapi::registerClockLuaApi()
{
    g_lua.registerSingletonClass("g_clock");
    g_lua.bindSingletonFunction("g_clock", "micros", &Clock::micros, &g_clock);
    g_lua.bindSingletonFunction("g_clock", "millis", &Clock::millis, &g_clock);
    g_lua.bindSingletonFunction("g_clock", "seconds", &Clock::seconds, &g_clock);
    // The real-time readers are static: they need no instance.
    g_lua.bindClassStaticFunction("g_clock", "realMillis", &Clock::realMillis);
    g_lua.bindClassStaticFunction("g_clock", "realMicros", &Clock::realMicros);
}
