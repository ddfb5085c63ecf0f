#pragma once

#include <benchmark/benchmark.h>

#include "events/eventdispatcher.h"
#include "lua/luainterface.h"
#include "ui/uiwidget.h"

// Lua and the dispatcher as the client has them: widgets call their Lua
// fields and post their deferred work. Once per program.
inline void setUpWidgetsOnce()
{
    static const bool done = [] {
        g_dispatcher.init();
        g_lua.init();
        g_lua.registerClass<UIWidget>();
        return true;
    }();
    benchmark::DoNotOptimize(done);
}
