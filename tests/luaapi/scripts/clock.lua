-- g_clock: the cached frame clock and the real-time readers.

test('the cached values come from one update', function()
    pollEvents() -- the host updates the clock before each poll
    local micros, millis, seconds = g_clock.micros(), g_clock.millis(), g_clock.seconds()
    assertEq(millis, math.floor(micros / 1000))
    assertTrue(math.abs(seconds - micros / 1000000) < 0.01, 'seconds follow micros')
    -- Nothing refreshes the cache between two reads.
    assertEq(g_clock.millis(), millis)
    assertEq(g_clock.micros(), micros)
end)

test('real time runs ahead of the cache', function()
    pollEvents()
    local cached = g_clock.millis()
    sleepMillis(5)
    assertTrue(g_clock.realMillis() >= cached + 5, 'realMillis reads the present')
    assertTrue(g_clock.realMicros() >= g_clock.realMillis() * 1000, 'realMicros is in microseconds')
    pollEvents()
    assertTrue(g_clock.millis() >= cached + 5, 'the next update catches up')
end)

test('surplus arguments are dropped', function()
    assertType(g_clock.millis(1, 2, 3), 'number')
    assertType(g_clock.realMillis('x'), 'number')
end)
