-- g_fonts and the text methods of UIWidget, with a font description that
-- names a texture this script does not have: the font loads, its glyphs
-- have no width, and every text is one line of its height.

-- Every line a call logged, as one text.
local function logged(records)
    return table.concat(logTexts(records), '\n')
end

local function importBlindFont(name, height)
    assertTrue(g_resources.writeFileContents('/' .. name .. '.kzfont', string.format([[
Font
  name: %s
  texture: gone.png
  glyph-size: 8 %d
  height: %d
]], name, height, height)))
    local ok
    captureLog(function() ok = g_fonts.importFont('/' .. name) end)
    return ok
end

test('g_fonts imports descriptions by name and reports what it cannot read', function()
    g_fonts.clearFonts()
    assertFalse(g_fonts.fontExists('blind'))
    assertTrue(importBlindFont('blind', 10))
    assertTrue(g_fonts.fontExists('blind'))
    assertTrue(importBlindFont('tall', 20))
    local records = captureLog(function() assertFalse(g_fonts.importFontWithSize('/none-such.ttf', 14)) end)
    assertContains(logged(records), 'Failed to load TTF font: /none-such.ttf')
    g_fonts.clearFonts()
    assertFalse(g_fonts.fontExists('blind'))
end)

test('a widget keeps its text, cuts it, aligns it and raises the change with the old text', function()
    g_fonts.clearFonts()
    importBlindFont('blind', 10)
    importBlindFont('tall', 20)
    local widget = UIWidget.create()
    assertEq(widget:getFont(), 'tall')
    widget:setRect({ x = 0, y = 0, width = 100, height = 30 })
    local changes = {}
    widget.onTextChange = function(self, text, old) changes[#changes + 1] = { text, old } end
    widget:setText('abcdefgh', true)
    widget:setText('abcdefgh')
    assertEq(changes, {})
    widget:setText('hello')
    assertEq(changes, { { 'hello', 'abcdefgh' } })
    widget:setTextOverflowLength(4)
    assertEq(widget:getDrawText(), 'h...')
    widget:setTextOverflowCharacter('~')
    assertEq(widget:getDrawText(), 'hel~')
    assertEq(widget:getText(), 'hello')

    widget:setTextAlign(5)
    assertEq(widget:getTextAlign(), 5)
    widget:setTextOffset({ x = 3, y = 4 })
    assertEq(widget:getTextOffset(), { x = 3, y = 4 })
    widget:setFont('blind')
    assertEq(widget:getFont(), 'blind')
    assertEq(widget:getTextSize(), { width = 0, height = 10 })
    assertTrue(widget:resizeToText())
    assertEq(widget:getSize(), { width = 3, height = 14 })

    widget:setColoredText('a{b, red}c')
    assertEq(widget:getText(), 'abc')
    assertEq(widget:getTextByPos({ x = 1, y = 1 }), '')
    widget:clearText()
    assertEq(widget:getText(), '')
    assertFalse(widget:isTextWrap())
    widget:setTextWrap(true)
    assertTrue(widget:isTextWrap())
end)

test('fonts that cannot be had leave the widget its font', function()
    g_fonts.clearFonts()
    importBlindFont('blind', 10)
    local widget = UIWidget.create()
    local records = captureLog(function() widget:setFont('nothing') end)
    assertContains(logged(records), "font 'nothing' not found")
    assertEq(widget:getFont(), 'blind')
    records = captureLog(function() widget:setTTFFont('/none-such.ttf', 12, 0, 'black') end)
    assertContains(logged(records), 'Failed to load TTF font: /none-such.ttf')
    assertEq(widget:getFont(), 'blind')
    widget:setStroke(2, 'red')
    assertEq(widget:getFont(), 'blind')
end)
