#pragma once

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "common/privatedisplay.h"
#include "core/clock.h"
#include "events/eventdispatcher.h"
#include "platform/platformwindow.h"

// Opens the program's window on an X server of the test process's own:
// the dispatchers and the window initialised, `beforeShow` run, the window
// shown and polled until visible. False without a display or when it never
// became visible.
inline bool openTestWindow(const std::function<void()>& beforeShow = {})
{
    if (!usePrivateDisplay())
        return false;
    ::setenv("CI", "1", 0);
    g_dispatcher.init();
    g_mainDispatcher.init();
    g_window.init();
    if (beforeShow)
        beforeShow();
    g_window.show();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!g_window.isVisible() && std::chrono::steady_clock::now() < deadline) {
        g_clock.update();
        g_window.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return g_window.isVisible();
}
