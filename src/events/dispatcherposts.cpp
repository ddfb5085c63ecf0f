#include "events/dispatcherposts.h"

#include <functional>
#include <utility>

#include "core/logger.h"
#include "events/eventdispatcher.h"
#include "lua/luainterface.h"

void installDispatcherPosts()
{
    g_logger.setLogicThreadPoster([](std::function<void()> task) { g_dispatcher.addEvent(std::move(task)); });
    g_lua.setLuaThreadPoster([](std::function<void()> task) { g_dispatcher.addEvent(std::move(task)); });
}
