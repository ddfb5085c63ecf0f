/*
 * Lets scripts queue work on g_dispatcher, the source of the event objects they can later cancel
 * or query. Each of the four ways to queue has a plain row and an Ex row, bound to separate
 * methods.
 */
#include "luaapi/arearegistrations.h"

#include "events/eventdispatcher.h"
#include "lua/luabinder.h"

void luaapi::registerDispatcherLuaApi()
{
    g_lua.bindSingletonFunctions("g_dispatcher", &g_dispatcher, {
        {"addEvent", &EventDispatcher::addEvent},
        {"addEventEx", &EventDispatcher::addEventEx},
        {"scheduleEvent", &EventDispatcher::scheduleEvent},
        {"scheduleEventEx", &EventDispatcher::scheduleEventEx},
        {"cycleEvent", &EventDispatcher::cycleEvent},
        {"cycleEventEx", &EventDispatcher::cycleEventEx},
        {"deferEvent", &EventDispatcher::deferEvent},
        {"deferEventEx", &EventDispatcher::deferEventEx},
    });
}
