-- g_mouse: the names, the stack and the switch, without a window's cursors.

test('unknown names have no id and cannot be pushed', function()
    assertEq(g_mouse.getCursorId('luaapi-no-such-cursor'), -1)
    assertFalse(g_mouse.pushCursor('luaapi-no-such-cursor'))
    assertFalse(g_mouse.isCursorChanged())
    g_mouse.popCursor('') -- an empty stack: nothing happens
    assertFalse(g_mouse.isCursorChanged())
end)

test('the native-cursor switch keeps its value', function()
    g_mouse.setUseNativeCursor(true)
    assertTrue(g_mouse.isUsingNativeCursor())
    g_mouse.setUseNativeCursor(false)
    assertFalse(g_mouse.isUsingNativeCursor())
end)

test('no button is down', function()
    assertFalse(g_mouse.isPressed(0))
    assertFalse(g_mouse.isPressed(1))
end)

test('a cursor file that is not there is logged, not raised', function()
    local records = captureLog(function() g_mouse.loadCursors('/luaapi-no-such-cursors') end)
    assertEq(#records, 1)
    assertContains(records[1].text, 'unable to load cursors file: ')
end)
