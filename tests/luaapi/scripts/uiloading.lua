-- g_ui's kzui loading: widgets of a style's class, styled, with their
-- declared children; device and system variants; the loaders' errors.

local ERROR, INFO = 4, 2

-- Writes a kzui file into the write directory; returns its name without
-- the extension.
local function uiFile(path, text)
    assertTrue(g_resources.writeFileContents(path .. '.kzui', text))
    return path
end

-- The texts of one level, without the level's prefix.
local function texts(records, level)
    local out = {}
    for _, record in ipairs(records) do
        if record.level == level then out[#out + 1] = record.text:gsub('^%u+: ', '') end
    end
    return out
end

-- A widget class that writes down its widgets' life: "id event". Classes
-- are global tables of the Lua state, outside this script's environment.
local trail = {}
local UITrail = {}
_G.UITrail = UITrail
function UITrail.create()
    local widget = UIWidget.create()
    widget.onCreate = function() trail[#trail + 1] = 'create' end
    widget.onStyleApply = function(self, name) trail[#trail + 1] = self:getId() .. ' style ' .. name end
    widget.onSetup = function(self) trail[#trail + 1] = self:getId() .. ' setup' end
    return widget
end

test('loadUI builds the main widget of its styles under the parent, children after their parent is styled', function()
    g_ui.clearStyles()
    trail = {}
    local file = uiFile('/loading-window', [[
Panel < UITrail
  width: 200
  height: 100
  Item
    id: first
    x: 10

&note: skipped

Item < UITrail
  height: 20

Panel
  id: window
  Item
    id: second
    width: 30
]])
    local parent = UIWidget.create()
    local window = g_ui.loadUI(file, parent)
    assertNe(window, nil)
    assertEq(window:getParent(), parent)
    assertEq(window:getId(), 'window')
    assertEq(window:getSize(), { width = 200, height = 100 })
    -- The style's own child first, then the node's.
    local ids = {}
    for i, child in ipairs(window:getChildren()) do ids[i] = child:getId() end
    assertEq(ids, { 'first', 'second' })
    assertEq(window:getChildById('first'):getX(), 10)
    assertEq(window:getChildById('second'):getSize(), { width = 30, height = 20 })
    assertEq(trail, { 'create', 'window style Panel', 'create', 'first style Item', 'first setup',
                      'create', 'second style Item', 'second setup', 'window setup' })
    -- Children are not kept in the widget's style.
    assertNil(window:getStyle().Item)
end)

test('displayUI attaches to the root; createWidget builds one widget of a style', function()
    g_ui.clearStyles()
    local file = uiFile('/loading-shown', 'Shown < UIWidget\n  width: 7\nShown\n  id: shown\n')
    local shown = g_ui.displayUI(file)
    assertEq(shown:getParent(), g_ui.getRootWidget())
    assertEq(g_ui.getRootWidget():getChildById('shown'), shown)
    shown:destroy()

    local parent = UIWidget.create()
    local made = g_ui.createWidget('Shown', parent)
    assertEq(made:getParent(), parent)
    assertEq(made:getWidth(), 7)
    assertEq(parent:getChildCount(), 1)
    assertEq(g_ui.createWidget('UIWidget', nil):getStyleName(), 'UIWidget')
    assertError(function() g_ui.createWidget('Nowhere', parent) end, "'Nowhere' is not a defined style")
end)

test('a variant of the system replaces the main widget; a missing variant is no error', function()
    g_ui.clearStyles()
    assertTrue(g_resources.makeDir('/variants'))
    local file = uiFile('/variants/menu', 'UIWidget\n  id: plain\n')
    uiFile('/variants/menu.' .. g_platform.getOsShortName(), 'Special < UIWidget\n  width: 3\nSpecial\n  id: special\n')
    local menu
    local records = captureLog(function() menu = g_ui.loadUI(file, UIWidget.create()) end)
    assertEq(menu:getId(), 'special')
    assertEq(menu:getWidth(), 3)
    assertEq(texts(records, ERROR), {})
    assertEq(texts(records, INFO), { "found os style '" .. g_platform.getOsShortName() .. "' for '/variants/menu'" })
end)

test('loading failures are logged and give no widget', function()
    _G.UINoCreate = {}
    for _, case in ipairs({
        { text = 'UIWidget\n  id: a\nUIWidget\n  id: b\n', message = 'cannot have multiple main widgets in kzui files' },
        { text = 'Missing\n  id: a\n', message = "'Missing' is not a defined style" },
        { text = 'UINoCreate\n  id: a\n', message = "unable to create widget of type 'UINoCreate'" },
        { text = 'Broken < Nothing\n  id: a\n', message = "base style 'Nothing', is not defined" },
    }) do
        g_ui.clearStyles()
        local file = uiFile('/loading-bad', case.text)
        local result
        local records = captureLog(function() result = g_ui.loadUI(file, UIWidget.create()) end)
        assertNil(result, case.message)
        assertEq(texts(records, ERROR), { "failed to load UI from '/loading-bad': " .. case.message })

        records = captureLog(function() result = g_ui.loadUIFromString(case.text, UIWidget.create()) end)
        assertNil(result, case.message)
        assertEq(texts(records, ERROR), { 'failed to load UI from string: ' .. case.message })
    end

    local records = captureLog(function() assertNil(g_ui.loadUI('/nowhere', nil)) end)
    assertContains(texts(records, ERROR)[1], "failed to load UI from '/nowhere': ")
    -- Styles alone make no widget.
    local file = uiFile('/loading-styles', 'Lone < UIWidget\n  width: 2\n')
    records = captureLog(function() assertNil(g_ui.loadUI(file, nil)) end)
    assertEq(texts(records, ERROR), {})
    assertEq(g_ui.getStyle('Lone').width, 2)
end)

test('loadUIFromString creates its widget at once: a second one fails after the first is attached', function()
    g_ui.clearStyles()
    local parent = UIWidget.create()
    local result
    captureLog(function()
        result = g_ui.loadUIFromString('UIWidget\n  id: early\nLate < UIWidget\n  width: 4\nUIWidget\n  id: again\n', parent)
    end)
    assertNil(result)
    assertEq(parent:getChildCount(), 1)
    assertEq(parent:getChildByIndex(1):getId(), 'early')
    -- Declarations after the widget were read before the failure.
    assertEq(g_ui.getStyle('Late').width, 4)
    local made = g_ui.loadUIFromString('Late\n  id: late\n', parent)
    assertEq(made:getWidth(), 4)
end)

test('an event key in a style switches text-event listeners on, never off', function()
    g_ui.clearStyles()
    local parent = UIWidget.create()
    local both = g_ui.loadUIFromString('UIWidget\n  events: text-click text-hover\n', parent)
    assertTrue(both:hasEventListener(1))
    assertTrue(both:hasEventListener(2))
    local one = g_ui.loadUIFromString('UIWidget\n  events: text-press text-hover\n', parent)
    assertFalse(one:hasEventListener(1))
    assertTrue(one:hasEventListener(2))
    one:mergeStyle(g_ui.getStyle('UIWidget'))
    assertTrue(one:hasEventListener(2))
end)

test('the grabs and the debug boxes are g_ui switches', function()
    local widget = UIWidget.create()
    g_ui.getRootWidget():addChild(widget)
    assertFalse(g_ui.isMouseGrabbed())
    widget:grabMouse()
    widget:grabKeyboard()
    assertTrue(g_ui.isMouseGrabbed())
    assertTrue(g_ui.isKeyboardGrabbed())
    widget:ungrabMouse()
    assertFalse(g_ui.isMouseGrabbed())
    widget:destroy()
    assertFalse(g_ui.isKeyboardGrabbed())
    assertNil(g_ui.getPressedWidget())
    assertNil(g_ui.getDraggingWidget())
    g_ui.setDebugBoxesDrawing(true)
    assertTrue(g_ui.isDrawingDebugBoxes())
    g_ui.setDebugBoxesDrawing(false)
end)

test('while modules reload live, a destroyed widget still held a second later is reported once', function()
    local held = {}
    local records = captureLog(function()
        g_modules.enableAutoReload()
        local kept = UIWidget.create()
        kept:setId('kept')
        g_ui.getRootWidget():addChild(kept)
        held[1] = kept
        local dropped = UIWidget.create()
        dropped:setId('dropped')
        g_ui.getRootWidget():addChild(dropped)
        kept:destroy()
        dropped:destroy()
        dropped = nil
        local start = g_clock.realMillis()
        waitFor(function() return g_clock.realMillis() - start > 1300 end)
    end)
    local warnings = {}
    for _, record in ipairs(records) do
        if record.text:find('destroyed but still') then warnings[#warnings + 1] = record.text end
    end
    assertEq(warnings, { "WARNING: widget 'kept' destroyed but still have 1 reference(s) left" })
end)
