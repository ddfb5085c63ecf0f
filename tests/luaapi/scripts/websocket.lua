-- g_http's WebSocket functions from Lua: ids shared with the requests, and
-- a failed connection reported once to onWsError.

test('a refused connection reaches onWsError once and nothing after it', function()
    local calls = {}
    g_http.onWsError = function(id, text) calls[#calls + 1] = { id = id, text = text } end
    g_http.onWsClose = function(id, text) calls[#calls + 1] = { id = id, text = text, close = true } end
    local id = g_http.ws('ws://127.0.0.1:1/socket', 0)
    assertType(id, 'number')
    assertEq(g_http.get('http://127.0.0.1:1/', 1), id + 1, 'ids are shared with the requests')
    assertEq(g_http.wsSend(id, 'queued'), true)
    waitFor(function() return #calls == 1 end, 'the error reported')
    assertEq(calls[1].id, id)
    assertEq(calls[1].text, 'close_code::error WebsocketSession unable to resolve ws://127.0.0.1:1/socket: Connection refused')
    assertEq(g_http.wsClose(id), true)
    assertEq(g_http.wsSend(id, 'late'), true)
    local deadline = g_clock.realMillis() + 200
    while g_clock.realMillis() < deadline do pollEvents() sleepMillis(5) end
    assertEq(#calls, 1, 'nothing after the error')
    g_http.onWsError = nil
    g_http.onWsClose = nil
end)

test('wsSend and wsClose of an id without a connection answer true', function()
    assertEq(g_http.wsSend(987654, 'nobody'), true)
    assertEq(g_http.wsClose(987654), true)
end)
