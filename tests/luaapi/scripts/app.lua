-- g_app as scripts see it before the frame loop runs.

test('identity and build facts', function()
    g_app.setName('Luaapi Test')
    g_app.setCompactName('luaapitest')
    assertEq(g_app.getName(), 'Luaapi Test')
    assertEq(g_app.getCompactName(), 'luaapitest')
    assertEq(g_app.getVersion(), '4.x')
    assertEq(g_app.getOs(), 'linux')
    assertEq(g_app.getBuildArch(), 'x64')
    assertEq(g_app.getBuildCommit(), 'desenv')
    for _, fn in ipairs({ 'getBuildCompiler', 'getBuildDate', 'getBuildType', 'getBuildRevision' }) do
        assertTrue(#g_app[fn]() > 0, fn)
    end
    assertFalse(g_app.isRunning())
    assertFalse(g_app.isStopping())
end)

test('frame rates are 16-bit values', function()
    g_app.setMaxFps(300)
    assertEq(g_app.getMaxFps(), 300)
    g_app.setTargetFps(144)
    assertEq(g_app.getTargetFps(), 144)
    g_app.resetTargetFps()
    assertEq(g_app.getTargetFps(), 0)
    -- Wider numbers keep their low 16 bits.
    g_app.setMaxFps(65536 + 60)
    assertEq(g_app.getMaxFps(), 60)
    g_app.setMaxFps(0)
end)

test('flags read back', function()
    g_app.setDrawTexts(false)
    assertFalse(g_app.isDrawingTexts())
    g_app.setDrawTexts(true)
    assertTrue(g_app.isDrawingTexts())
    assertFalse(g_app.isEncrypted())
end)
