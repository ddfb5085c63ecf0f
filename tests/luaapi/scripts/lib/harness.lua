-- The test harness of this directory. Every top-level *.lua file here is a
-- test script (one ctest test each); it declares cases with test(name, fn).
-- A case passes when fn returns, and fails on any error, failed assertions
-- included. Scripts run in environments of their own; fixtures go into
-- subdirectories, which are not run.
--
-- Assertions: assertEq (deep for tables), assertNe, assertTrue, assertFalse,
-- assertNil, assertType, assertContains (plain text), assertError(fn, text).
-- Helpers: pollEvents, waitFor(cond), captureLog(fn), logTexts(records),
-- readOsFile(path), skipRest(reason) (the script's remaining cases cannot
-- run here: the run reports a skip, not a pass); from the host: pollDispatcher, sleepMillis(ms),
-- tempDir() (the write directory) and captureStderr(fn); for sound,
-- openAudioDevice, pollSounds, playingSounds and encodeOgg (runner.cpp).

local harness = { passed = 0, failed = 0, skipped = 0, current = nil }

local function describe(value, depth)
    depth = depth or 0
    if type(value) == 'string' then
        return string.format('%q', value)
    elseif type(value) ~= 'table' or depth > 3 then
        return tostring(value)
    end
    local keys = {}
    for k in pairs(value) do keys[#keys + 1] = k end
    table.sort(keys, function(a, b)
        if type(a) == type(b) and (type(a) == 'number' or type(a) == 'string') then return a < b end
        return type(a) < type(b)
    end)
    local parts = {}
    for _, k in ipairs(keys) do
        parts[#parts + 1] = '[' .. describe(k, depth + 1) .. '] = ' .. describe(value[k], depth + 1)
    end
    return '{' .. table.concat(parts, ', ') .. '}'
end

local function deepEqual(a, b)
    if a == b then return true end
    if type(a) ~= 'table' or type(b) ~= 'table' then return false end
    for k, v in pairs(a) do
        if not deepEqual(v, b[k]) then return false end
    end
    for k in pairs(b) do
        if a[k] == nil then return false end
    end
    return true
end

local function fail(message, what)
    if what then message = what .. ': ' .. message end
    error(message, 3)
end

function assertEq(actual, expected, what)
    if not deepEqual(actual, expected) then
        fail('expected ' .. describe(expected) .. ', got ' .. describe(actual), what)
    end
end

function assertNe(actual, unexpected, what)
    if deepEqual(actual, unexpected) then
        fail('did not expect ' .. describe(unexpected), what)
    end
end

function assertTrue(value, what)
    if not value then fail('expected a true value, got ' .. describe(value), what) end
end

function assertFalse(value, what)
    if value then fail('expected a false value, got ' .. describe(value), what) end
end

function assertNil(value, what)
    if value ~= nil then fail('expected nil, got ' .. describe(value), what) end
end

function assertType(value, typeName, what)
    if type(value) ~= typeName then
        fail('expected a ' .. typeName .. ', got ' .. describe(value), what)
    end
end

-- Plain-text search, so patterns need no escaping.
function assertContains(text, part, what)
    if type(text) ~= 'string' or not text:find(part, 1, true) then
        fail(describe(text) .. ' does not contain ' .. describe(part), what)
    end
end

-- Runs fn, which must raise an error containing part; returns the message.
function assertError(fn, part, what)
    local ok, message = pcall(fn)
    if ok then fail('expected an error containing ' .. describe(part), what) end
    message = tostring(message)
    if part and not message:find(part, 1, true) then
        fail('error ' .. describe(message) .. ' does not contain ' .. describe(part), what)
    end
    return message
end

-- One pass of the program's loop: the clock update, then a poll of the
-- logic-thread dispatcher (both from the host).
pollEvents = pollDispatcher

-- Polls until cond() is true. The time-out is generous and only guards
-- against a hang; nothing here depends on timing.
function waitFor(cond, what, timeoutMs)
    local deadline = g_clock.realMillis() + (timeoutMs or 10000)
    while not cond() do
        if g_clock.realMillis() > deadline then
            fail('timed out waiting', what or 'waitFor')
        end
        pollEvents()
        sleepMillis(1)
    end
end

-- Runs fn and returns the messages the logger handed to its Lua callback
-- meanwhile, as {level, text} records in order.
function captureLog(fn)
    local records = {}
    local function onLog(level, text, time)
        records[#records + 1] = { level = level, text = text, time = time }
    end
    g_logger.setOnLog(onLog)
    local ok, err = pcall(fn)
    -- The callback runs from events of the dispatcher.
    pollEvents()
    g_logger.setOnLog(nil)
    if not ok then error(err, 0) end
    return records
end

function logTexts(records)
    local texts = {}
    for i, record in ipairs(records) do texts[i] = record.text end
    return texts
end

-- The whole contents of a file of the operating system.
function readOsFile(path)
    local file = assert(io.open(path, 'rb'))
    local contents = file:read('*a')
    file:close()
    return contents
end

-- Marks the rest of the current script as not run; the script returns
-- after calling it.
function skipRest(reason)
    harness.skipped = harness.skipped + 1
    print(string.format('SKIPPED %s: %s', harness.current, reason))
end

function test(name, fn)
    local ok, err = xpcall(fn, debug.traceback)
    if ok then
        harness.passed = harness.passed + 1
    else
        harness.failed = harness.failed + 1
        print(string.format('FAILED %s: %s\n%s', harness.current, name, tostring(err)))
    end
end

-- Runs one script in its own environment so that scripts cannot see each
-- other's globals.
function harness.runScript(path)
    harness.current = path
    local env = setmetatable({}, { __index = _G })
    local ok, err = pcall(function()
        local chunk = loadfile(path)
        setfenv(chunk, env)
        chunk()
    end)
    if not ok then
        harness.failed = harness.failed + 1
        print(string.format('FAILED %s: the script stopped: %s', path, tostring(err)))
    end
    g_logger.setOnLog(nil)
    collectgarbage()
    pollEvents()
end

return harness
