-- g_configs and Config: settings files in the write directory.

local function freshName(stem)
    return '/luaapi-' .. stem .. '-' .. g_clock.realMicros() .. '.kzml'
end

test('create writes a new file and returns one Config per name', function()
    local name = freshName('create')
    local config = g_configs.create(name)
    assertEq(config:getClassName(), 'Config')
    assertEq(config:getFileName(), name)
    assertTrue(g_resources.fileExists(name), 'create saved the empty document')
    assertEq(g_configs.create(name), config)
    assertEq(g_configs.get(name), config)
    assertEq(g_configs.load(name), config, 'a loaded name is not read again')
    assertTrue(g_configs.unload(name))
    assertNil(g_configs.get(name))
    assertFalse(g_configs.unload(name))
end)

test('values and lists round-trip through save and load', function()
    local name = freshName('roundtrip')
    local config = g_configs.create(name)
    config:setValue('volume', '75')
    config:setValue('name', 'player one')
    config:setList('servers', { 'alpha', 'beta', 'gamma' })
    assertTrue(config:save())
    assertTrue(g_configs.unload(name))

    local loaded = g_configs.load(name)
    assertNe(loaded, nil)
    assertEq(loaded:getValue('volume'), '75')
    assertEq(loaded:getValue('name'), 'player one')
    assertEq(loaded:getList('servers'), { 'alpha', 'beta', 'gamma' })
    assertEq(loaded:getNodeSize('servers'), 3)
    assertTrue(loaded:exists('volume'))
    g_configs.unload(name)
end)

test('setValue replaces and an empty value removes', function()
    local config = g_configs.create(freshName('values'))
    config:setValue('key', 'first')
    config:setValue('key', 'second')
    assertEq(config:getValue('key'), 'second')
    config:setValue('key', '')
    assertFalse(config:exists('key'))
    assertEq(config:getValue('key'), '')
    config:setList('list', { 'a' })
    config:setList('list', {})
    assertFalse(config:exists('list'))
    assertEq(config:getList('missing'), {})
    assertEq(config:getNodeSize('missing'), 0)
    config:setValue('gone', 'x')
    config:remove('gone')
    assertFalse(config:exists('gone'))
    g_configs.unload(config:getFileName())
end)

test('nodes cross as tables', function()
    local config = g_configs.create(freshName('nodes'))
    config:setNode('window', { width = 800, height = 600, title = 'main' })
    local node = config:getNode('window')
    assertEq(node, { width = 800, height = 600, title = 'main' })
    assertEq(config:getNodeSize('window'), 3)
    config:mergeNode('window', { height = 700, maximized = true })
    assertEq(config:getNode('window'), { width = 800, height = 700, title = 'main', maximized = true })
    assertNil(config:getNode('missing'))
    -- A node argument must be a table.
    assertError(function() config:getOrCreateNode('missing') end, "C++ call failed: ")
    assertFalse(config:exists('missing'))
    assertEq(config:getOrCreateNode('panel', { open = false }), { open = false })
    assertEq(config:getNode('panel'), { open = false })
    config:clear()
    assertFalse(config:exists('window'))
    assertFalse(config:exists('panel'))
    g_configs.unload(config:getFileName())
end)

test('a table that contains itself or nests too deep is refused as a node', function()
    local config = g_configs.create(freshName('cycles'))
    local function nested(levels)
        local root = {}
        local inner = root
        for _ = 1, levels do
            inner.child = {}
            inner = inner.child
        end
        inner.leaf = 'x'
        return root
    end
    local direct = { name = 'a' }
    direct.self = direct
    local indirect = { inner = { name = 'b' } }
    indirect.inner.outer = indirect
    local refused = {
        { direct, 'contains itself' },
        { indirect, 'contains itself' },
        { nested(100), 'nested deeper than 100 levels' },
    }
    for i, case in ipairs(refused) do
        assertError(function() config:setNode('tree', case[1]) end, case[2], 'case ' .. i)
        assertFalse(config:exists('tree'), 'case ' .. i .. ' leaves nothing')
    end
    -- A table met twice side by side is no cycle; the deepest allowed nesting reads.
    local shared = { v = 1 }
    config:setNode('tree', { a = shared, b = shared })
    assertEq(config:getNode('tree'), { a = { v = 1 }, b = { v = 1 } })
    config:setNode('deep', nested(99))
    assertEq(config:getNodeSize('deep'), 1)
    g_configs.unload(config:getFileName())
end)

test('an empty name is refused with a message', function()
    local result
    local records = captureLog(function() result = g_configs.load('') end)
    assertNil(result)
    assertEq(logTexts(records), { 'ERROR: Must provide a configuration file to load.' })
    records = captureLog(function() result = g_configs.loadSettings('') end)
    assertNil(result)
    assertEq(logTexts(records), { 'ERROR: Must provide a configuration file to load.' })
end)

test('a missing file loads as nothing', function()
    assertNil(g_configs.load('/luaapi-no-such-config.kzml'))
    assertNil(g_configs.get('/luaapi-no-such-config.kzml'))
end)

test('an unparsable file is reported and not kept', function()
    local name = freshName('broken')
    assertTrue(g_resources.writeFileContents(name, '  orphan: x\n'))
    local result
    local records = captureLog(function() result = g_configs.load(name) end)
    assertNil(result)
    assertContains(logTexts(records)[1] or '', "Unable to parse configuration file '" .. name .. "': ")
end)

test('the settings load and save under their name', function()
    local settings = g_configs.getSettings()
    assertEq(settings:getClassName(), 'Config')
    local name = freshName('settings')
    local config = g_configs.create(name)
    config:setValue('language', 'en')
    config:save()
    g_configs.unload(name)
    assertEq(g_configs.loadSettings(name), settings)
    assertEq(settings:getValue('language'), 'en')
    settings:setValue('language', 'pl')
    g_configs.saveSettings()
    local reread = g_configs.load(name)
    assertEq(reread:getValue('language'), 'pl')
    g_configs.unload(name)
end)

test('an unloaded Config that Lua holds is inert', function()
    local name = freshName('inert')
    local config = g_configs.create(name)
    config:setValue('key', 'value')
    g_configs.unload(name)
    assertEq(config:getValue('key'), '')
    assertFalse(config:exists('key'))
    assertFalse(config:save())
    config:setValue('key', 'again')
    assertEq(config:getValue('key'), '')
end)

test('Config methods on nil warn and return defaults', function()
    local records = captureLog(function()
        assertEq(Config.getValue(nil, 'key'), '')
        assertEq(Config.getList(nil, 'key'), {})
        assertEq(Config.exists(nil, 'key'), false)
        assertEq(Config.getNodeSize(nil, 'key'), 0)
    end)
    assertEq(#records, 4)
    for _, record in ipairs(records) do
        assertEq(record.text, 'WARNING: Lua warning: member function call skipped because the passed object is nil')
    end
end)
