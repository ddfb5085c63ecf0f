-- g_stats: the profiler's reports as the diagnostic scripts read them.

local function lines(text)
    local result = {}
    for line in text:gmatch('([^\n]*)\n') do result[#result + 1] = line end
    return result
end

test('there are seven types', function()
    assertEq(g_stats.types(), 7)
end)

test('events that the dispatcher runs are timed under their names', function()
    g_stats.clear(3)
    -- Times are whole microseconds: the work must take some.
    local function work() sleepMillis(1) end
    g_dispatcher.addEventEx('luaapiStatsEvent', work)
    g_dispatcher.addEventEx('luaapiStatsEvent', work)
    pollEvents()
    local report = lines(g_stats.get(3, 100, false))
    assertContains(report[1], 'Stats|3|100|')
    local found
    for i = 2, #report do
        if report[i]:find('luaapiStatsEvent|', 1, true) then found = report[i] end
    end
    assertTrue(found, 'a row for the event')
    assertTrue(found:match('^luaapiStatsEvent|2|%d+$'), found)

    local pretty = g_stats.get(3, 100, true)
    assertContains(pretty, 'Function')
    assertContains(pretty, 'Calls')
    assertContains(pretty, 'luaapiStatsEvent')
end)

test('clear empties a type', function()
    local function work() sleepMillis(1) end
    g_dispatcher.addEventEx('luaapiCleared', work)
    pollEvents()
    g_stats.clear(3)
    assertEq(g_stats.get(3, 10, false), '')
    g_stats.clearAll()
    assertEq(g_stats.get(3, 10, false), '')
end)

test('types outside 0 to 6 report nothing', function()
    for _, type in ipairs({ 7, -1, 100 }) do
        assertEq(g_stats.get(type, 10, false), '', 'get ' .. type)
        assertEq(g_stats.getSlow(type, 10, 0, false), '', 'getSlow ' .. type)
        g_stats.clear(type)
        g_stats.clearSlow(type)
    end
end)

test('the slow list keeps its header when empty', function()
    g_stats.clearSlow(3)
    local report = g_stats.getSlow(3, 5, 2, false)
    assertTrue(report:match('^Slow|3|5|2|%d+\n$'), report)
    assertContains(g_stats.getSlow(3, 5, 2, true), 'Extra description')
end)

test('a slow event enters the slow list', function()
    g_stats.clearSlow(3)
    local function slow() sleepMillis(3) end
    g_dispatcher.addEventEx('luaapiSlowEvent', slow)
    pollEvents()
    local report = lines(g_stats.getSlow(3, 10, 0, false))
    assertTrue(#report >= 2)
    assertTrue(report[2]:match('^luaapiSlowEvent|%d+|$'), report[2])
end)

test('the sleep time resets to zero', function()
    g_stats.resetSleepTime()
    assertEq(g_stats.getSleepTime(), 0)
end)

test('the widget report counts without a UI', function()
    local report = g_stats.getWidgetsInfo(10, false)
    assertContains(report, 'Active widgets (Widget|Childerns)\n')
    assertContains(report, 'AllWidgets|Source|Widgets|UseCount\n')
    assertContains(g_stats.getWidgetsInfo(10, true), 'Widgets: ')
end)
