-- g_dispatcher and the Event and ScheduledEvent classes.

test('addEvent runs the callback at the next poll', function()
    local runs = 0
    local function callback() runs = runs + 1 end
    local event = g_dispatcher.addEvent(callback)
    assertEq(event:getClassName(), 'Event')
    assertFalse(event:isExecuted())
    assertEq(runs, 0)
    pollEvents()
    assertEq(runs, 1)
    assertTrue(event:isExecuted())
    assertFalse(event:isCanceled())
    pollEvents()
    assertEq(runs, 1, 'an event runs once')
end)

test('a cancelled event does not run', function()
    local runs = 0
    local function callback() runs = runs + 1 end
    local event = g_dispatcher.addEventEx('luaapiCancelled', callback)
    event:cancel()
    assertTrue(event:isCanceled())
    pollEvents()
    assertEq(runs, 0)
    assertFalse(event:isExecuted())
end)

test('execute runs an event once, from Lua', function()
    local runs = 0
    local function callback() runs = runs + 1 end
    local event = g_dispatcher.addEvent(callback)
    event:execute()
    event:execute()
    assertEq(runs, 1)
    assertTrue(event:isExecuted())
    pollEvents()
    assertEq(runs, 1, 'the dispatcher finds it executed')
end)

test('events posted by events run at the following poll', function()
    local order = {}
    local function second() order[#order + 1] = 'second' end
    local function first()
        order[#order + 1] = 'first'
        g_dispatcher.addEvent(second)
    end
    g_dispatcher.addEvent(first)
    pollEvents()
    assertEq(order, { 'first' })
    pollEvents()
    assertEq(order, { 'first', 'second' })
end)

test('deferred events run after the plain ones, chains in the same poll', function()
    local order = {}
    local function deferredTwo() order[#order + 1] = 'deferred two' end
    local function deferredOne()
        order[#order + 1] = 'deferred one'
        g_dispatcher.deferEventEx('luaapiDeferred', deferredTwo)
    end
    local function plain() order[#order + 1] = 'plain' end
    assertNil(g_dispatcher.deferEvent(deferredOne), 'deferEvent returns nothing')
    g_dispatcher.addEvent(plain)
    pollEvents()
    assertEq(order, { 'plain', 'deferred one', 'deferred two' })
end)

test('scheduleEvent runs once after its delay', function()
    local runs = 0
    local function callback() runs = runs + 1 end
    pollEvents()
    local event = g_dispatcher.scheduleEvent(callback, 20)
    assertEq(event:getClassName(), 'ScheduledEvent')
    assertEq(event:delay(), 20)
    assertEq(event:maxCycles(), 1)
    assertEq(event:cyclesExecuted(), 0)
    assertEq(event:ticks(), g_clock.millis() + 20)
    assertTrue(event:remainingTicks() <= 20)
    waitFor(function() return runs > 0 end, 'the scheduled event')
    assertTrue(event:remainingTicks() <= 0)
    assertEq(event:cyclesExecuted(), 1)
    assertTrue(event:isExecuted(), 'isExecuted, inherited from Event')
    pollEvents()
    assertEq(runs, 1)
end)

test('scheduled events with equal due times keep their order', function()
    local order = {}
    local events = {}
    -- Held here: a callback nothing holds may be collected before the poll.
    local callbacks = {}
    for i = 1, 5 do
        callbacks[i] = function() order[#order + 1] = i end
        events[i] = g_dispatcher.scheduleEventEx('luaapiOrdered', callbacks[i], 0)
    end
    pollEvents()
    assertEq(order, { 1, 2, 3, 4, 5 })
end)

test('a cycle event repeats until cancelled', function()
    local runs = 0
    local event
    local function callback()
        runs = runs + 1
        if runs == 3 then event:cancel() end
    end
    event = g_dispatcher.cycleEvent(callback, 0)
    assertEq(event:maxCycles(), 0)
    waitFor(function() return runs >= 3 end, 'three cycles')
    for _ = 1, 3 do pollEvents() end
    assertEq(runs, 3)
    assertTrue(event:isCanceled())
    assertEq(event:cyclesExecuted(), 3, 'cancelled in its run, it leaves the queue at once')
end)

test('cycleEventEx keeps its period and name', function()
    local runs = 0
    local function callback() runs = runs + 1 end
    local event = g_dispatcher.cycleEventEx('luaapiCycle', callback, 5)
    waitFor(function() return runs >= 2 end, 'two cycles')
    event:cancel()
    assertEq(event:delay(), 5)
    assertTrue(event:cyclesExecuted() >= 2)
end)

test('nextCycle moves the due time by one delay', function()
    local function callback() end
    pollEvents()
    local event = g_dispatcher.cycleEvent(callback, 1000)
    local ticks = event:ticks()
    assertTrue(event:nextCycle())
    assertEq(event:ticks(), ticks + 1000)
    event:cancel()
    assertFalse(event:nextCycle(), 'a cancelled event has no next cycle')
end)

test('ScheduledEvent inherits the Event methods', function()
    assertEq(ScheduledEvent.__baseName, 'Event')
    assertEq(ScheduledEvent.cancel, Event.cancel)
    assertEq(Event.__baseName, 'LuaObject')
    assertNil(Event.create, 'events come only from g_dispatcher')
    assertNil(ScheduledEvent.create)
end)

test('execute runs the scheduled form through the base name', function()
    local runs = 0
    local function callback() runs = runs + 1 end
    local event = g_dispatcher.scheduleEvent(callback, 100000)
    Event.execute(event)
    assertEq(runs, 1)
    assertEq(event:cyclesExecuted(), 1, 'only ScheduledEvent counts cycles')
    Event.execute(event)
    assertEq(runs, 1, 'one cycle allowed')
    assertEq(event:cyclesExecuted(), 2)
    event:cancel()
end)

test('a plain event is no ScheduledEvent', function()
    local function callback() end
    local event = g_dispatcher.addEvent(callback)
    local records = captureLog(function()
        assertEq(ScheduledEvent.delay(event), 0)
        assertEq(ScheduledEvent.nextCycle(event), false)
    end)
    assertContains(logTexts(records)[1], 'Lua warning: member function call skipped because the passed object is nil')
    pollEvents()
end)

test('methods called with a dot get no object', function()
    local function callback() end
    local event = g_dispatcher.addEvent(callback)
    local records = captureLog(function()
        assertEq(event.isExecuted(), false)
        assertNil(event.cancel())
    end)
    local texts = logTexts(records)
    assertEq(#texts, 2)
    assertContains(texts[1], 'WARNING: Lua warning: member function call skipped because the passed object is nil')
    assertFalse(event:isCanceled())
    pollEvents()
end)

test('a callback that is not a function is refused', function()
    assertError(function() g_dispatcher.addEvent(42) end, 'C++ call failed: ')
    assertError(function() g_dispatcher.scheduleEvent('text', 10) end, 'C++ call failed: ')
end)

test('an error in a callback is logged, the poll goes on', function()
    local ran = false
    local function failing() error('luaapi callback error') end
    local function after() ran = true end
    local records = captureLog(function()
        g_dispatcher.addEvent(failing)
        g_dispatcher.addEvent(after)
        pollEvents()
    end)
    assertTrue(ran)
    local found = false
    for _, text in ipairs(logTexts(records)) do
        if text:find('luaapi callback error', 1, true) then found = true end
    end
    assertTrue(found, 'the error reached the log')
end)

test('a callback nothing holds any more expires', function()
    local records = captureLog(function()
        g_dispatcher.addEvent(function() end)
        collectgarbage()
        collectgarbage()
        pollEvents()
    end)
    local texts = logTexts(records)
    local found = false
    for _, text in ipairs(texts) do
        if text:find('lua function callback failed: ', 1, true) and text:find('expired lua function', 1, true) then found = true end
    end
    assertTrue(found, 'the expired callback was reported')
end)
