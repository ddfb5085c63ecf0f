-- UIWidget geometry: size limits, point tests, binding to the parent and the
-- deferred notifications.

local function rect(x, y, w, h) return { x = x, y = y, width = w, height = h } end

-- Records the widget's geometry notifications as text lines.
local function watch(widget)
    local seen = {}
    local function r(v) return string.format('%d,%d %dx%d', v.x, v.y, v.width, v.height) end
    widget.onResize = function(self, old, new) seen[#seen + 1] = 'resize ' .. r(old) .. ' -> ' .. r(new) end
    widget.onWidthChange = function(self, new, old) seen[#seen + 1] = 'width ' .. old .. ' -> ' .. new end
    widget.onHeightChange = function(self, new, old) seen[#seen + 1] = 'height ' .. old .. ' -> ' .. new end
    return seen
end

-- A 10 x 10 widget at the origin whose first notification has passed.
local function settled()
    local widget = UIWidget.create()
    widget:setRect(rect(0, 0, 10, 10))
    pollEvents()
    return widget, watch(widget)
end

test('a new widget is empty and contains no point', function()
    local widget = UIWidget.create()
    assertEq({ widget:getWidth(), widget:getHeight() }, { 0, 0 })
    assertFalse(widget:containsPoint({ x = 0, y = 0 }))
end)

test('point tests include every edge of their rectangle', function()
    local widget = UIWidget.create()
    widget:setRect(rect(10, 20, 5, 4))
    widget:setMarginLeft(2)
    widget:setPaddingTop(1)
    for _, case in ipairs({
        { 'containsPoint', 10, 20, true }, { 'containsPoint', 14, 23, true },
        { 'containsPoint', 15, 23, false }, { 'containsPoint', 10, 19, false },
        { 'containsMarginPoint', 8, 20, true }, { 'containsMarginPoint', 7, 20, false },
        { 'containsPaddingPoint', 10, 20, false }, { 'containsPaddingPoint', 10, 21, true },
    }) do
        local method, x, y, expected = case[1], case[2], case[3], case[4]
        assertEq(widget[method](widget, { x = x, y = y }), expected, string.format('%s(%d, %d)', method, x, y))
    end
end)

test('size limits hold against setRect and negative limits count as none', function()
    local widget = UIWidget.create()
    widget:setMinWidth(20)
    widget:setMaxHeight(10)
    assertTrue(widget:setRect(rect(5, 5, 3, 30)))
    assertEq(widget:getRect(), rect(5, 5, 20, 10))
    assertFalse(widget:setRect(rect(5, 5, 1, 50)), 'limited to the same rectangle')
    widget:setMaxSize({ width = -1, height = -1 })
    widget:setRect(rect(5, 5, 300, 50))
    assertEq(widget:getRect(), rect(5, 5, 300, 50))
end)

test('changes within one turn give one notification from the first to the last rectangle', function()
    local widget, seen = settled()
    widget:setRect(rect(0, 0, 20, 10))
    widget:setRect(rect(0, 0, 30, 15))
    assertEq(seen, {}, 'nothing before the turn')
    pollEvents()
    assertEq(seen, { 'width 10 -> 30', 'height 10 -> 15', 'resize 0,0 10x10 -> 0,0 30x15' })

    -- There and back again: nothing at all.
    widget:setRect(rect(5, 5, 30, 15))
    widget:setRect(rect(0, 0, 30, 15))
    pollEvents()
    assertEq(#seen, 3)
end)

test('moves show at once and notify once, from the empty rectangle', function()
    local widget, seen = settled()
    for i = 1, 5 do widget:move(i, 2 * i) end
    assertEq(widget:getPosition(), { x = 5, y = 10 })
    pollEvents()
    assertEq(seen[#seen], 'resize 0,0 0x0 -> 5,10 10x10')
    assertEq(#seen, 3, 'width, height and resize once')
end)

test('bindRectToParent keeps the size and shifts into the padding area', function()
    local parent = UIWidget.create()
    parent:setRect(rect(0, 0, 100, 100))
    parent:setPaddingLeft(5)
    for _, case in ipairs({
        { from = rect(60, 10, 50, 50), to = rect(50, 10, 50, 50) },
        { from = rect(0, -5, 50, 50), to = rect(5, 0, 50, 50) },
        { from = rect(0, 0, 200, 200), to = rect(5, 0, 200, 200) },
    }) do
        local child = UIWidget.create()
        parent:addChild(child)
        child:setRect(case.from)
        child:bindRectToParent()
        assertEq(child:getRect(), case.to)
    end
end)
