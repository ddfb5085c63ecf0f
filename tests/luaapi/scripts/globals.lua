-- The global helpers: text conversions of the value types, addresses,
-- ucwords and regexMatch.

local castError = 'CAST ERROR: failed to cast value\n'

test('the readers convert texts', function()
    assertEq(torect('10 20 30 40'), { x = 10, y = 20, width = 30, height = 40 })
    assertEq(torect('  1 2 3 4'), { x = 1, y = 2, width = 3, height = 4 })
    assertEq(topoint('5 -6'), { x = 5, y = -6 })
    assertEq(tosize('7 8'), { width = 7, height = 8 })
    assertEq(tocolor('red'), { r = 255, g = 0, b = 0, a = 255 })
    assertEq(tocolor('#00ff0080'), { r = 0, g = 255, b = 0, a = 128 })
end)

test('a text that does not convert gives the default and one error line', function()
    local cases = {
        { torect, '10 20 30 40 ', { x = 0, y = 0, width = 0, height = 0 } },
        { torect, '10 20 30', { x = 0, y = 0, width = 0, height = 0 } },
        { torect, 'abc', { x = 0, y = 0, width = 0, height = 0 } },
        { topoint, '', { x = 0, y = 0 } },
        { topoint, '1', { x = 0, y = 0 } },
        { tosize, 'x', { width = -1, height = -1 } },
        { tocolor, 'notacolor', { r = 255, g = 255, b = 255, a = 255 } },
        -- Malformed numbers inside a colour form: the reader's own error.
        { tocolor, '#zz0000', { r = 255, g = 255, b = 255, a = 255 }, 'CAST ERROR: Invalid hexadecimal input\n' },
        { tocolor, 'rgb(x,0,0)', { r = 255, g = 255, b = 255, a = 255 }, 'CAST ERROR: invalid stoi argument\n' },
        { tocolor, 'rgb(99999999999,0,0)', { r = 255, g = 255, b = 255, a = 255 },
          'CAST ERROR: stoi argument out of range\n' },
    }
    for i, case in ipairs(cases) do
        local result
        local err = captureStderr(function() result = case[1](case[2]) end)
        assertEq(result, case[3], 'case ' .. i)
        assertEq(err, case[4] or castError, 'case ' .. i)
    end
    local result
    assertEq(captureStderr(function() result = tosize() end), castError)
    assertEq(result, { width = -1, height = -1 }, 'tosize of nil')
end)

test('the writers accept tables, texts and nil', function()
    assertEq(recttostring(torect('1 2 3 4')), '1 2 3 4')
    assertEq(recttostring({ x = 1, y = 2, width = 3, height = 4 }), '1 2 3 4')
    assertEq(recttostring('1 2 3 4'), '1 2 3 4')
    assertEq(recttostring(nil), '0 0 0 0')
    assertEq(pointtostring({ x = -3, y = 9 }), '-3 9')
    assertEq(pointtostring(), '0 0')
    assertEq(sizetostring({ width = 640, height = 480 }), '640 480')
    assertEq(sizetostring(), '0 0')
    assertEq(colortostring(tocolor('white')), '#ffffffff')
    assertEq(colortostring(tocolor('red')), '#ff0000ff')
    assertEq(colortostring({ r = 255, g = 255, b = 255, a = 127 }), '#ffffff7f')
    assertEq(colortostring(), '#ffffffff')
end)

test('the writers fail on values that do not convert', function()
    assertError(function() recttostring(true) end, 'C++ call failed: ')
    assertError(function() colortostring(false) end, 'C++ call failed: ')
    assertError(function() pointtostring('1 2 3') end, 'C++ call failed: ')
end)

test('addresses are numbers with the first octet lowest', function()
    assertEq(iptostring(16777343), '127.0.0.1')
    assertEq(iptostring(16820416), '192.168.0.1')
    assertEq(stringtoip('127.0.0.1'), 16777343)
    assertEq(stringtoip('255.255.255.255'), 4294967295)
    assertEq(iptostring(stringtoip('10.1.2.3')), '10.1.2.3')
end)

test('stringtoip raises an error for other texts', function()
    for _, text in ipairs({ 'not an address', '1.2.3', '' }) do
        assertError(function() stringtoip(text) end, 'C++ std::exception: ', text)
    end
end)

test('listSubnetAddresses lists the hosts of a subnet', function()
    local function ips(list)
        local texts = {}
        for i, ip in ipairs(list) do texts[i] = iptostring(ip) end
        return texts
    end
    assertEq(ips(listSubnetAddresses(stringtoip('10.0.0.7'), 30)), { '10.0.0.4', '10.0.0.5', '10.0.0.6', '10.0.0.7' })
    assertEq(ips(listSubnetAddresses(stringtoip('10.0.0.253'), 30)), { '10.0.0.252', '10.0.0.253', '10.0.0.254' })
    local hosts = listSubnetAddresses(stringtoip('192.168.1.77'), 24)
    assertEq(#hosts, 254)
    assertEq(iptostring(hosts[1]), '192.168.1.1')
    assertEq(iptostring(hosts[254]), '192.168.1.254')
    for _, mask in ipairs({ 32, 40 }) do
        assertEq(ips(listSubnetAddresses(stringtoip('10.0.0.7'), mask)), { '10.0.0.7' })
    end
    -- The mask is an 8-bit number: 288 arrives as 32.
    assertEq(ips(listSubnetAddresses(stringtoip('10.0.0.7'), 288)), { '10.0.0.7' })
end)

test('listSubnetAddresses refuses subnets too large to list', function()
    local result
    local records = captureLog(function() result = listSubnetAddresses(stringtoip('10.0.0.7'), 0) end)
    assertEq(result, {})
    assertContains(logTexts(records)[1], 'listSubnetAddresses: prefix length 0 would list ')
end)

test('ucwords upper-cases the start of every word', function()
    assertEq(ucwords('hello  big world'), 'Hello  Big World')
    assertEq(ucwords('hello  wORLD'), 'Hello  WORLD')
    assertEq(ucwords('\tx\ny'), '\tX\nY')
    assertEq(ucwords('\195\169t\195\169'), '\195\169t\195\169')
    assertEq(ucwords(''), '')
    local text = 'keep me'
    ucwords(text)
    assertEq(text, 'keep me')
end)

test('regexMatch returns the match and its groups for each match', function()
    assertEq(regexMatch('a1b22', '([a-z])(\\d+)'), { { 'a1', 'a', '1' }, { 'b22', 'b', '22' } })
    assertEq(regexMatch('a1b22', '(\\d+)'), { { '1', '1' }, { '22', '22' } })
    assertEq(regexMatch('ab', '(a)|(b)'), { { 'a', 'a', '' }, { 'b', '', 'b' } })
    -- Every search starts on the rest of the text, which begins a text of its own.
    assertEq(regexMatch('aaa', '^a'), { { 'a' }, { 'a' }, { 'a' } })
    assertEq(regexMatch('ab cd', '\\b\\w'), { { 'a' }, { 'b' }, { 'c' }, { 'd' } })
    -- Also for texts long enough to be matched on a thread of their own.
    local rows = regexMatch(string.rep('ab', 1000), '^(a|b)')
    assertEq(#rows, 2000)
    assertEq(rows[1], { 'a', 'a' })
    assertEq(rows[2000], { 'b', 'b' })
end)

test('regexMatch gives no rows for empty input or a bad pattern', function()
    assertEq(regexMatch('', 'a'), {})
    assertEq(regexMatch('abc', ''), {})
    assertEq(regexMatch('abc', '('), {})
    assertEq(regexMatch('abc', 'z'), {})
end)

test('regexMatch refuses texts too long to match safely', function()
    local rows
    local records = captureLog(function() rows = regexMatch(string.rep('a', 70000), 'a*') end)
    assertEq(rows, {})
    assertContains(logTexts(records)[1], 'regexMatch: text of 70000 bytes exceeds the limit of 65536 bytes for this pattern')
    -- Nested groups shrink the limit.
    records = captureLog(function() rows = regexMatch(string.rep('a', 20000), '(((a)))*') end)
    assertEq(rows, {})
    assertEq(logTexts(records), { 'ERROR: regexMatch: text of 20000 bytes exceeds the limit of 16384 bytes for this pattern' })
end)

test('regexMatch refuses patterns too long to compile safely', function()
    local rows
    local records = captureLog(function() rows = regexMatch('aaa', string.rep('a', 100000)) end)
    assertEq(rows, {})
    assertEq(logTexts(records), { 'ERROR: regexMatch: pattern of 100000 bytes exceeds the limit of 16384 bytes' })
    -- Patterns at the bound compile and match, the most deeply nested too.
    local long = string.rep('a', 16384)
    assertEq(#regexMatch(long .. 'b', long)[1][1], 16384)
    local nested = string.rep('(', 8000) .. 'a' .. string.rep(')', 8000)
    rows = regexMatch('xa', nested)
    assertEq(#rows, 1)
    assertEq(#rows[1], 8001)
    assertEq(rows[1][8001], 'a')
end)

test('regexMatch matches long texts without exhausting the stack', function()
    -- Each character is one recursion of the matcher.
    local rows = regexMatch(string.rep('ab', 10000), '((a|b))+')
    assertEq(#rows, 1)
    assertEq(#rows[1][1], 20000)
    assertEq(rows[1][2], 'b')
end)

test('regexMatch stops after 10000 rows', function()
    local rows = regexMatch('abc', 'x*')
    assertEq(#rows, 10000)
    assertEq(rows[1], { '' })
    assertEq(rows[10000], { '' })
end)
