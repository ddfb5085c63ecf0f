-- g_logger: levels, prefixes, the Lua callback and the log file.

local function only(records, part)
    local found = {}
    for _, record in ipairs(records) do
        if record.text:find(part, 1, true) then found[#found + 1] = record end
    end
    return found
end

test('each level logs with its prefix and number', function()
    local records = captureLog(function()
        g_logger.info('luaapi info line')
        g_logger.warning('luaapi warning line')
        g_logger.error('luaapi error line')
        g_logger.log(3, 'luaapi log line')
    end)
    records = only(records, 'luaapi ')
    assertEq(#records, 4)
    assertEq(records[1].level, 2)
    assertEq(records[1].text, 'luaapi info line')
    assertEq(records[2].level, 3)
    assertEq(records[2].text, 'WARNING: luaapi warning line')
    assertEq(records[3].level, 4)
    assertEq(records[3].text, 'ERROR: luaapi error line')
    assertEq(records[4].text, 'WARNING: luaapi log line')
    assertType(records[1].time, 'number')
    assertTrue(records[1].time > 1500000000, 'the time is calendar seconds')
end)

test('debug never logs', function()
    local records = captureLog(function()
        g_logger.debug('luaapi debug line')
        g_logger.log(0, 'luaapi fine line')
        g_logger.log(1, 'luaapi level one line')
    end)
    assertEq(#only(records, 'luaapi '), 0)
end)

test('the threshold filters and reads back', function()
    local old = g_logger.getLevel()
    g_logger.setLevel(3)
    assertEq(g_logger.getLevel(), 3)
    local records = captureLog(function()
        g_logger.info('luaapi filtered info')
        g_logger.warning('luaapi kept warning')
    end)
    g_logger.setLevel(old)
    assertEq(logTexts(only(records, 'luaapi ')), { 'WARNING: luaapi kept warning' })
end)

test('the callback runs at a later poll, not at once', function()
    local seen = {}
    local function onLog(level, text) seen[#seen + 1] = text end
    g_logger.setOnLog(onLog)
    g_logger.info('luaapi deferred line')
    local before = #seen
    pollEvents()
    g_logger.setOnLog(nil)
    assertEq(before, 0)
    assertEq(seen, { 'luaapi deferred line' })
end)

test('fireOldMessages replays the stored lines at once', function()
    g_logger.info('luaapi stored line')
    pollEvents()
    local replayed = {}
    local function onLog(level, text) replayed[#replayed + 1] = text end
    g_logger.setOnLog(onLog)
    g_logger.fireOldMessages()
    g_logger.setOnLog(nil)
    assertTrue(#replayed >= 1)
    assertEq(replayed[#replayed], 'luaapi stored line')
end)

test('setOnLog refuses a value that is not a function', function()
    assertError(function() g_logger.setOnLog(42) end, 'C++ call failed: ')
end)

test('setLogFile writes the following lines to that file', function()
    local path = tempDir() .. '/luaapi-logger-test.log'
    g_logger.setLogFile(path)
    g_logger.warning('luaapi line in the file')
    local contents = readOsFile(path)
    assertContains(contents, 'WARNING: luaapi line in the file\n')
end)

test('setLogFile reports a file it cannot open', function()
    local records = captureLog(function()
        g_logger.setLogFile('/nonexistent-dir/luaapi.log')
    end)
    assertEq(logTexts(only(records, 'Unable to save log')), { "ERROR: Unable to save log to '/nonexistent-dir/luaapi.log'" })
end)
