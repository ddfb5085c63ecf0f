#include "luaapi/arearegistrations.h"

#include "core/clock.h"
#include "lua/luabinder.h"

void luaapi::registerClockLuaApi()
{
    g_lua.bindSingletonFunctions("g_clock", &g_clock, {
        {"micros", &Clock::micros},
        {"millis", &Clock::millis},
        {"seconds", &Clock::seconds},
        // The real-time readers are static: they need no instance.
        {"realMillis", &Clock::realMillis},
        {"realMicros", &Clock::realMicros},
    });
}
