-- UIWidget's CSS box rows from Lua.

test('display hides and shows the widget and keeps the number', function()
    local widget = UIWidget.create()
    assertEq(widget:getDisplay(), 2)
    widget:setDisplay(0)
    assertEq(widget:isExplicitlyVisible(), false)
    widget:setDisplay(4)
    assertEq(widget:getDisplay(), 4)
    assertEq(widget:isExplicitlyVisible(), true)
    widget:setDisplay(99)
    assertEq(widget:getDisplay(), 4)
end)

test('placement words translate to alignments', function()
    local widget = UIWidget.create()
    for word, placement in pairs({ ['top-left'] = 5, ['Bottom-Right'] = 10, ['center-left'] = 33,
                                   ['right-center'] = 34, center = 48, auto = 0, [''] = 0, sideways = 0 }) do
        widget:setPlacement(word)
        assertEq(widget:getPlacement(), placement, word)
    end
end)

test('the margin rows set the sides they name', function()
    local widget = UIWidget.create()
    widget:setMargin(3)
    widget:setMarginHorizontal(7)
    assertEq({ widget:getMarginTop(), widget:getMarginRight(), widget:getMarginBottom(), widget:getMarginLeft() },
             { 3, 7, 3, 7 })
    widget:setMarginVertical(1)
    assertEq({ widget:getMarginTop(), widget:getMarginBottom() }, { 1, 1 })
    assertEq(widget:isOnHtml(), false)
    assertEq(widget:getHtmlId(), '')
end)

-- Widget classes that write down the scroll bar calls.
local calls = {}
_G.UIScrollTrail = {
    create = function()
        local widget = UIWidget.create()
        widget.setStep = function(self, step) calls[#calls + 1] = 'step ' .. step end
        widget.setPixelsScroll = function(self, on) calls[#calls + 1] = 'pixels ' .. tostring(on) end
        return widget
    end,
}
_G.UIScrolled = {
    create = function()
        local widget = UIWidget.create()
        widget.setVerticalScrollBar = function(self, bar) calls[#calls + 1] = 'bar ' .. bar:getStyleName() end
        return widget
    end,
}

test('overflow scroll puts one scroll bar beside the box, hung on its right edge', function()
    g_ui.clearStyles()
    calls = {}
    assertTrue(g_resources.writeFileContents('/scrolled.kzui', [[
VerticalScrollBar < UIScrollTrail
Scrolled < UIScrolled
Box < UIWidget
Box
  Scrolled
    id: content
    overflow: scroll
  UIWidget
    id: after
]]))
    local box = g_ui.loadUI('/scrolled', g_ui.getRootWidget())
    local children = box:getChildren()
    assertEq(#children, 3)
    assertEq(children[1]:getId(), 'content')
    assertEq(children[2]:getStyleName(), 'VerticalScrollBar')
    assertEq(children[3]:getId(), 'after')
    assertEq(calls, { 'bar VerticalScrollBar', 'step 48', 'pixels true' })
    local TOP, BOTTOM, RIGHT = 1, 2, 4
    assertEq(children[2]:getAnchorType(TOP), TOP)
    assertEq(children[2]:getAnchorType(RIGHT), RIGHT)
    assertEq(children[2]:getAnchorType(BOTTOM), BOTTOM)
    box:destroy()
end)
