/*
 * Registers the two event classes so that scripts can cancel, run and query the events they hold.
 * ScheduledEvent adds the rows about timing and cycles.
 */
#include "luaapi/arearegistrations.h"

#include "events/event.h"
#include "events/scheduledevent.h"
#include "lua/luabinder.h"

void luaapi::registerEventLuaClasses()
{
    // Events have no creator: they come from g_dispatcher.
    g_lua.registerClass<Event>();
    g_lua.bindClassFunctions<Event>({
        {"cancel", &Event::cancel},
        // Virtual, so a ScheduledEvent runs its own execution.
        {"execute", &Event::execute},
        {"isCanceled", &Event::isCanceled},
        {"isExecuted", &Event::isExecuted},
    });

    // The second type is the base, so Event must already be registered; cancel and isExecuted then
    // need no rows of their own below.
    g_lua.registerClass<ScheduledEvent, Event>();
    g_lua.bindClassFunctions<ScheduledEvent>({
        {"nextCycle", &ScheduledEvent::nextCycle},
        {"ticks", &ScheduledEvent::ticks},
        {"remainingTicks", &ScheduledEvent::remainingTicks},
        {"delay", &ScheduledEvent::delay},
        {"cyclesExecuted", &ScheduledEvent::cyclesExecuted},
        {"maxCycles", &ScheduledEvent::maxCycles},
    });
}
