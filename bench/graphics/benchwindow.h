#pragma once

#include <cstdlib>

#include "events/eventdispatcher.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/graphics.h"
#include "platform/platformwindow.h"

// The program's window with the graphics set up on it, once per process;
// false without an X display.
inline bool openBenchWindow()
{
    static const bool open = [] {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            return false;
        ::setenv("CI", "1", 0);
        g_dispatcher.init();
        g_mainDispatcher.init();
        g_window.init();
        g_graphics.init();
        return g_graphics.isInitialized();
    }();
    return open;
}

// The bench window with the draw pools made on it, once per process.
inline bool openBenchDrawPools()
{
    static const bool open = [] {
        if (!openBenchWindow())
            return false;
        g_drawPool.init(32);
        return true;
    }();
    return open;
}
