-- g_modules and Module: the fixture tree of module-fixtures/ is mounted at
-- the root and started by its own init.lua.

local fixtures = g_resources.getWorkDir()
if fixtures:sub(-1) ~= '/' then fixtures = fixtures .. '/' end
fixtures = fixtures .. 'module-fixtures'

-- Module scripts run with the real globals (or a sandbox reading them).
local records = {}
rawset(_G, 'fxRecord', function(text) records[#records + 1] = text end)

local function moduleNames(list)
    local names = {}
    for i, module in ipairs(list) do names[i] = module:getName() end
    return names
end

local function fixtureNames(list)
    local names = {}
    for _, name in ipairs(moduleNames(list)) do
        if name:sub(1, 3) == 'fx_' then names[#names + 1] = name end
    end
    return names
end

test('g_modules and Module carry their functions', function()
    for _, fn in ipairs({ 'discoverModules', 'autoLoadModules', 'discoverModule', 'ensureModuleLoaded',
        'unloadModules', 'reloadModules', 'getModule', 'getModules', 'getCurrentModule', 'enableAutoReload' }) do
        assertType(g_modules[fn], 'function', 'g_modules.' .. fn)
    end
    assertEq(Module.__baseName, 'LuaObject')
    for _, method in ipairs({ 'load', 'unload', 'reload', 'canReload', 'canUnload', 'isLoaded', 'isReloadble',
        'isSandboxed', 'getDescription', 'getName', 'getAuthor', 'getWebsite', 'getVersion', 'getSandbox',
        'isAutoLoad', 'getAutoLoadPriority' }) do
        assertType(rawget(Module, method), 'function', 'Module:' .. method)
    end
    assertNil(rawget(Module, 'create'), 'modules come from g_modules only')
end)

assertTrue(g_resources.addSearchPath(fixtures, true), 'the fixture tree is mounted')

test('init.lua loads the tree in priority and dependency order', function()
    dofile('/init.lua')
    assertEq(records, {
        'fx_corelib in fx_corelib',
        'fx_client in fx_client',
        'fx_client ui/a',
        'fx_client ui/b',
        'fx_client onLoad',
        'fx_game onLoad',
        'fx_options',
        'fx_extras onLoad',
    })
    assertNil(g_modules.getCurrentModule())
    assertEq(fixtureNames(g_modules.getModules()), {
        'fx_broken', 'fx_late', 'fx_mobile', 'fx_ring_a', 'fx_ring_b',
        'fx_corelib', 'fx_client', 'fx_game', 'fx_options', 'fx_extras',
    })
    assertFalse(g_modules.getModule('fx_mobile'):isLoaded(), 'filtered by device')
    assertFalse(g_modules.getModule('fx_late'):isLoaded(), 'above the highest priority')
end)

test('a module tells its descriptor', function()
    local core = g_modules.getModule('fx_corelib')
    assertEq(core:getName(), 'fx_corelib')
    assertEq(core:getDescription(), 'Shared helpers')
    assertEq(core:getAuthor(), 'fixtures')
    assertEq(core:getWebsite(), 'none.invalid')
    assertEq(core:getVersion(), '2.1')
    assertTrue(core:isAutoLoad())
    assertEq(core:getAutoLoadPriority(), 10)
    assertFalse(core:isReloadble())
    assertFalse(core:isSandboxed())
    assertTrue(core:isLoaded())
    assertFalse(core:canReload())
    assertFalse(core:canUnload())
    assertNil(g_modules.getModule('fx_nothing'))
    assertEq(g_modules.getModule('fx_extras'):getDescription(), 'none')
end)

test('sandboxed globals stay in the sandbox', function()
    local client = g_modules.getModule('fx_client')
    assertTrue(client:isSandboxed())
    local sandbox = client:getSandbox()
    assertType(sandbox, 'table')
    assertEq(sandbox, package.loaded.fx_client)
    assertEq(sandbox.clientName, 'fixture client')
    assertTrue(sandbox.clientReady)
    assertNil(rawget(_G, 'clientName'))
    assertType(rawget(_G, 'FxCore'), 'table', 'an open module writes the real globals')
end)

test('dependency errors are logged and the load reports false', function()
    local records = captureLog(function()
        assertFalse(g_modules.getModule('fx_ring_a'):load())
        assertFalse(g_modules.getModule('fx_broken'):load())
    end)
    local texts = table.concat(logTexts(records), '\n')
    assertContains(texts, "Unable to load module 'fx_ring_a': dependency 'fx_ring_b' is recursively depending on itself")
    assertContains(texts, "Unable to load module 'fx_broken': ")
    assertContains(texts, 'fx_broken.kzmod:4:[@onLoad]')
    assertContains(texts, 'broken on purpose')
    assertNil(package.loaded.fx_broken)
    assertFalse(g_modules.getModule('fx_broken'):isLoaded())
end)

test('reloadModules unloads dependants first and loads them last', function()
    for i = #records, 1, -1 do records[i] = nil end
    g_modules.reloadModules()
    assertEq(records, {
        'fx_client onUnload',
        'fx_client in fx_client',
        'fx_client ui/a',
        'fx_client ui/b',
        'fx_client onLoad',
        -- Unloaded in the first pass from the back of the list, fx_client
        -- in the second; loaded in reverse.
        'fx_extras onLoad',
        'fx_options',
        'fx_game onLoad',
    })
    assertEq(rawget(_G, 'FxCore').loads, 1, 'a module that is not reloadable stays')
    assertTrue(g_modules.getModule('fx_client'):canReload() == false, 'fx_options depends on it')
end)

test('discoverModule reads one descriptor', function()
    local module = g_modules.discoverModule('/fx_extras/fx_extras.kzmod')
    assertEq(module, g_modules.getModule('fx_extras'))
    local records = captureLog(function()
        assertNil(g_modules.discoverModule('/fx_nothing/fx_nothing.kzmod'))
    end)
    assertContains(logTexts(records)[1], "Unable to discover module from file '/fx_nothing/fx_nothing.kzmod': ")
end)

test('unloadModules unloads every module', function()
    g_modules.unloadModules()
    for _, module in ipairs(g_modules.getModules()) do
        assertFalse(module:isLoaded(), module:getName())
    end
    assertNil(package.loaded.fx_client)
    assertTrue(g_modules.getModule('fx_options'):canReload())
    assertFalse(g_modules.getModule('fx_options'):canUnload())
end)

g_resources.removeSearchPath(fixtures)
rawset(_G, 'fxRecord', nil)
rawset(_G, 'FxCore', nil)
