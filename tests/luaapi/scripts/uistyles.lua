-- g_ui's style store: declarations with bases, the device
-- and system variants of a file, and widgets styled by name.

local RED = { r = 255, g = 0, b = 0, a = 255 }
local WHITE = { r = 255, g = 255, b = 255, a = 255 }

-- Writes a kzui file into the write directory; returns its name without
-- the extension.
local function styleFile(path, text)
    assertTrue(g_resources.writeFileContents(path .. '.kzui', text))
    return path
end

local function errors(records)
    local out = {}
    for _, record in ipairs(records) do
        if record.level == 4 then out[#out + 1] = record.text end
    end
    return out
end

test('declarations derive from their bases and are found by name in any registered case', function()
    g_ui.clearStyles()
    local file = styleFile('/styles-inherit', [[
Button < UIWidget
  color: red
  opacity: 0.5
  $on:
    color: white

BigButton < Button
  opacity: 1
  width: 20

&ignored < Button
  color: blue
]])
    assertTrue(g_ui.importStyle(file))
    local big = g_ui.getStyle('BigButton')
    assertEq(big.color, 'red')
    assertEq(big.opacity, 1)
    assertEq(big['__class'], 'UIWidget')
    assertEq(g_ui.getStyle('bigbutton'), big)
    assertEq(g_ui.getStyleName('bigbutton'), 'BigButton')
    assertEq(g_ui.getStyleClass('BigButton'), 'UIWidget')
    -- A widget class is a style without a declaration.
    assertEq(g_ui.getStyleClass('UIAnything'), 'UIAnything')
    assertEq(g_ui.getStyleName('uianything'), 'UIAnything')
    assertNil(g_ui.getStyle('&ignored'))
    assertNil(g_ui.getStyle('Nothing'))
    assertEq(g_ui.getStyleClass('Nothing'), '')
    assertEq(g_ui.getStyleName('Nothing'), '')
end)

test('a failing declaration is reported, the styles before it stay', function()
    for _, case in ipairs({
        { text = 'Good < UIWidget\n  color: red\nBad < Missing\n  color: blue\n',
          message = "base style 'Missing', is not defined" },
        { text = 'Good < UIWidget\n  color: red\nA < B < C\n  color: blue\n',
          message = 'not a valid style declaration' },
    }) do
        g_ui.clearStyles()
        local file = styleFile('/styles-bad', case.text)
        local result
        local records = captureLog(function() result = g_ui.importStyle(file, false) end)
        assertFalse(result)
        local texts = errors(records)
        assertEq(#texts, 1, case.message)
        assertContains(texts[1], "Failed to import UI styles from '/styles-bad.kzui': ")
        assertContains(texts[1], case.message)
        assertEq(g_ui.getStyle('Good').color, 'red')
    end
    -- The broken name keeps an empty entry.
    assertNil(g_ui.getStyle('Bad'))
    local records = captureLog(function() assertFalse(g_ui.importStyle('/styles-none-such', false)) end)
    assertContains(errors(records)[1] or '', "Failed to import UI styles from '/styles-none-such.kzui': ")
end)

test('the device and system variants of a file are read after it, also in a folder', function()
    g_ui.clearStyles()
    local device, os = g_platform.getDeviceShortName(), g_platform.getOsShortName()
    assertEq(os, 'linux')
    g_resources.makeDir('/stylesdir')
    styleFile('/stylesdir/buttons', 'Button < UIWidget\n  color: red\n  opacity: 0.5\n')
    styleFile('/stylesdir/' .. os .. '.buttons', 'Button < UIWidget\n  color: white\n')
    local result
    local records = captureLog(function() result = g_ui.importStyle('/stylesdir/buttons.kzui') end)
    assertTrue(result)
    -- The system's file replaced the style; the device has none here.
    assertEq(g_ui.getStyle('Button').color, 'white')
    assertNil(g_ui.getStyle('Button').opacity)
    local texts = errors(records)
    assertEq(#texts, 1)
    assertContains(texts[1], "Failed to import UI styles from '/stylesdir/" .. device .. ".buttons.kzui'")
    -- Without the check only the file itself is read.
    assertTrue(g_ui.importStyle('/stylesdir/buttons', false))
    assertEq(g_ui.getStyle('Button').color, 'red')
end)

test('setStyle gives a widget a copy of the registered style, state blocks included', function()
    g_ui.clearStyles()
    assertTrue(g_ui.importStyle(styleFile('/styles-widget', [[
Panel < UIWidget
  color: red
  !opacity: 0.25 * 2
  $on:
    color: white
  $checked !disabled:
    background-color: blue
]]), false))
    local widget = UIWidget.create()
    local names = {}
    widget.onStyleApply = function(self, name) names[#names + 1] = name end
    widget:setStyle('Panel')
    assertEq(widget:getStyleName(), 'Panel')
    assertEq(widget:getColor(), RED)
    assertEq(widget:getOpacity(), 0.5)
    assertEq(names[1], 'Panel')
    widget:setOn(true)
    assertEq(widget:getColor(), WHITE)
    widget:setOn(false)
    assertEq(widget:getColor(), RED)
    widget:setEnabled(false)
    widget:setChecked(true)
    assertEq(widget:getBackgroundColor().a, 0)
    widget:setEnabled(true)
    assertEq(widget:getBackgroundColor(), { r = 0, g = 0, b = 255, a = 255 })
    -- The widget's copy, not the store's node, took the expression's result.
    assertEq(widget:getStyle().opacity, 0.5)
    assertEq(g_ui.getStyle('Panel')['!opacity'], '0.25 * 2')

    local records = captureLog(function() widget:setStyle('NoSuchStyle') end)
    assertContains(errors(records)[1] or '', "unable to retrieve style 'NoSuchStyle': not a defined style")
    assertEq(widget:getStyleName(), 'Panel')
    g_ui.clearStyles()
    assertNil(g_ui.getStyle('Panel'))
end)

test('"@" keys give handlers from the first style only, "&" keys set fields on every style', function()
    local widget = UIWidget.create()
    widget:applyStyle({ ['@onPing'] = 'return self:getId() .. "!"', ['&label'] = "'x' .. 1", ['&tint'] = ' #ff0000 ' })
    assertEq(widget:onPing(), widget:getId() .. '!')
    assertEq(widget.label, 'x1')
    assertEq(widget.tint, '#ff0000')
    widget:applyStyle({ ['@onPing'] = 'function(self) return "later" end', ['&label'] = '6 * 7' })
    assertEq(widget:onPing(), widget:getId() .. '!')
    assertEq(widget.label, 42)
    -- A whole function expression is taken as it stands.
    local other = UIWidget.create()
    other:applyStyle({ ['@onPing'] = 'function(self, n) return n + 1 end' })
    assertEq(other:onPing(1), 2)
end)

test('a derived style combines its state blocks with its base and merges keep the name', function()
    g_ui.clearStyles()
    assertTrue(g_ui.importStyle(styleFile('/styles-derived', [[
Base < UIWidget
  color: red
  $on:
    color: white
    opacity: 0.5
Derived < Base
  $on:
    opacity: 0.25
]]), false))
    local widget = UIWidget.create()
    widget:setStyle('Derived')
    assertEq(widget:getStyleName(), 'Derived')
    widget:setOn(true)
    assertEq(widget:getColor(), WHITE)
    assertEq(widget:getOpacity(), 0.25)
    widget:setOn(false)
    assertEq(widget:getColor(), RED)
    -- A key only the block set keeps the block's value.
    assertEq(widget:getOpacity(), 0.25)

    widget:mergeStyle({ color = 'blue', ['$checked'] = { color = 'green' } })
    assertEq(widget:getStyleName(), 'Derived')
    assertEq(widget:getColor(), { r = 0, g = 0, b = 255, a = 255 })
    widget:setChecked(true)
    assertEq(widget:getColor(), { r = 0, g = 255, b = 0, a = 255 })
    widget:setChecked(false)
    assertEq(widget:getColor(), { r = 0, g = 0, b = 255, a = 255 })
    -- The store's style is not touched by the widget's merge.
    assertEq(g_ui.getStyle('Derived').color, 'red')

    -- While a new style's keys are read, the widget still has the old one.
    local during
    widget.onStyleApply = function(self, name) during = during or self:getStyleName() end
    widget:setStyle('Base')
    assertEq(during, 'Derived')
    assertEq(widget:getStyleName(), 'Base')
end)

test('children are found by the name of their style', function()
    g_ui.clearStyles()
    assertTrue(g_ui.importStyle(styleFile('/styles-lookup', 'Item < UIWidget\n  color: red\nOther < UIWidget\n  color: red\n'), false))
    local root = UIWidget.create()
    local function child(parent, id, styleName)
        local widget = UIWidget.create()
        widget:setId(id)
        if styleName then widget:setStyle(styleName) end
        parent:addChild(widget)
        return widget
    end
    local a = child(root, 'a', 'Item')
    child(a, 'a1', 'Item')
    child(a, 'a2', 'Other')
    child(root, 'b', 'Other')
    local c = child(root, 'c', 'Item')
    child(c, 'c1', 'Item')
    child(root, 'd')
    assertEq(root:getChildByStyleName('Item'):getId(), 'c')
    assertNil(root:getChildByStyleName('item'))
    local ids = {}
    for i, w in ipairs(root:recursiveGetChildrenByStyleName('Item')) do ids[i] = w:getId() end
    assertEq(ids, { 'a', 'a1', 'c', 'c1' })
    assertEq(#root:recursiveGetChildrenByStyleName('None'), 0)
end)
