#include "events/dispatcherposts.h"

#include <functional>
#include <mutex>
#include <utility>

#include "core/logger.h"
#include "events/eventdispatcher.h"
#include "lua/luainterface.h"

void installDispatcherPosts()
{
    // Once: other threads may already read the posters when init runs again.
    static std::once_flag s_installed;
    std::call_once(s_installed, [] {
        g_logger.setLogicThreadPoster([](std::function<void()> task) { g_dispatcher.post(std::move(task)); });
        g_lua.setLuaThreadPoster([](std::function<void()> task) { g_dispatcher.post(std::move(task)); });
    });
}
