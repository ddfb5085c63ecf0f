-- g_http from Lua: ids, the refused post and one final event per request.

test('an empty post is refused without an id', function()
    assertEq(g_http.post('http://127.0.0.1:1/', '', 1, false, true), -1)
end)

test('a refused connection ends the get with one onGet', function()
    local calls = {}
    g_http.onGet = function(id, url, err, response) calls[#calls + 1] = { id = id, url = url, err = err, response = response } end
    local id = g_http.get('http://127.0.0.1:1/x', 2)
    assertType(id, 'number')
    assertTrue(g_http.get('http://127.0.0.1:1/y', 2) == id + 1, 'ids count up')
    waitFor(function() return #calls == 2 end, 'both requests reported')
    assertEq(calls[1].id, id)
    assertEq(calls[1].url, 'http://127.0.0.1:1/x')
    assertEq(calls[1].err, 'HttpSession unable to connect http://127.0.0.1:1/x: Connection refused')
    assertEq(calls[1].response, '')
    assertEq(g_http.cancel(id), true)
    g_http.onGet = nil
end)
