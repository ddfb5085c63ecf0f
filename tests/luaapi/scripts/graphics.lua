-- g_graphics: the names of the GL implementation and the viewport, read
-- once the window's context is set up.

test('before the set-up the names are empty and the viewport invalid', function()
    if g_graphics.getVendor() ~= '' then return end -- another script set it up first
    assertEq(g_graphics.getRenderer(), '')
    assertEq(g_graphics.getVersion(), '')
    assertEq(g_graphics.getViewportSize(), { width = -1, height = -1 })
end)

test('g_atlas names the map atlas and the user interface one, disabled while there is none', function()
    local stats = g_atlas.getStats()
    assertType(stats, 'string')
    assertTrue(stats:match('^map=.* fg=') ~= nil, stats)
    if not stats:find('size=') then assertEq(stats, 'map=disabled fg=disabled') end
end)

if not openTestWindow() then
    skipRest('no display for the window')
    return
end

test('after the set-up the GL implementation names itself', function()
    assertType(g_graphics.getVendor(), 'string')
    assertNe(g_graphics.getVendor(), '')
    assertNe(g_graphics.getRenderer(), '')
    assertTrue(g_graphics.getVersion():match('^%d+%.%d+') ~= nil, 'a version number first: ' .. g_graphics.getVersion())
end)
