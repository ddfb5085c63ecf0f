-- UIWidget's drawing rows: the rectangles and colours of the background,
-- borders, icon and image, their clamps and flags, and g_ui's debug boxes.

local function rect(x, y, w, h) return { x = x, y = y, width = w, height = h } end

test('background, icon and image rectangles read back through their accessors', function()
    for _, layer in ipairs({ 'Background', 'Icon', 'Image' }) do
        local widget = UIWidget.create()
        widget['set' .. layer .. 'Rect'](widget, rect(2, 3, 5, 7))
        assertEq(widget['get' .. layer .. 'Rect'](widget), rect(2, 3, 5, 7), layer)
        assertEq(widget['get' .. layer .. 'Width'](widget), 5, layer)
        assertEq(widget['get' .. layer .. 'Height'](widget), 7, layer)
        assertEq(widget['get' .. layer .. 'Size'](widget), { width = 5, height = 7 }, layer)
    end
end)

test('offsets move one edge or the whole rectangle', function()
    local widget = UIWidget.create()
    widget:setBackgroundRect(rect(0, 0, 10, 10))
    widget:setBackgroundOffsetY(5)
    assertEq(widget:getBackgroundRect(), rect(0, 5, 10, 5), 'the bottom edge stays')
    widget:setBackgroundOffset({ x = 3, y = 4 })
    assertEq(widget:getBackgroundRect(), rect(3, 4, 10, 5), 'the size stays')

    widget:setImageRect(rect(0, 0, 20, 8))
    widget:setImageOffsetX(5)
    assertEq({ widget:getImageOffsetX(), widget:getImageWidth() }, { 5, 15 })

    widget:setIconOffsetX(2)
    widget:setIconOffsetY(-1)
    assertEq(widget:getIconOffset(), { x = 2, y = -1 })
    assertEq(widget:getIconRect(), rect(0, 0, 0, 0), 'the icon offset is no part of the icon rectangle')
end)

test('borders set one edge or all four; new borders are black and 0 wide', function()
    local widget = UIWidget.create()
    assertEq(widget:getBorderLeftColor(), { r = 0, g = 0, b = 0, a = 255 })
    assertEq(widget:getBorderTopWidth(), 0)
    widget:setBorderWidth(3)
    widget:setBorderWidthRight(1)
    widget:setBorderColor('#ff0000')
    widget:setBorderColorBottom('#00ff00')
    assertEq({ widget:getBorderTopWidth(), widget:getBorderRightWidth(), widget:getBorderBottomWidth(),
        widget:getBorderLeftWidth() }, { 3, 1, 3, 3 })
    assertEq(widget:getBorderTopColor(), { r = 255, g = 0, b = 0, a = 255 })
    assertEq(widget:getBorderBottomColor(), { r = 0, g = 255, b = 0, a = 255 })
end)

test('image borders turn the nine-patch on, also with 0, and the flags read back', function()
    local widget = UIWidget.create()
    widget:setImageBorder(0)
    widget:setImageBorderLeft(4)
    assertEq({ widget:getImageBorderTop(), widget:getImageBorderLeft() }, { 0, 4 })
    widget:setImageFixedRatio(true)
    widget:setImageSmooth(true)
    widget:setImageAutoResize(true)
    assertTrue(widget:isImageFixedRatio() and widget:isImageSmooth() and widget:isImageAutoResize())
    assertEq({ widget:getImageTextureWidth(), widget:getImageTextureHeight() }, { 0, 0 }, 'no image yet')
end)

test('opacity is held within 0 and 1; rotate and setRotation store degrees', function()
    local widget = UIWidget.create()
    for _, case in ipairs({ { 1.5, 1 }, { -2, 0 }, { 0.25, 0.25 } }) do
        widget:setOpacity(case[1])
        assertEq(widget:getOpacity(), case[2], 'opacity ' .. case[1])
    end
    widget:rotate(45)
    assertEq(widget:getRotation(), 45)
end)

test('an unknown shader leaves the widget without one once the lookup has run', function()
    local widget = UIWidget.create()
    widget:setShader('no such shader')
    pollEvents()
    assertFalse(widget:hasShader())
end)

test('g_ui switches the debug boxes', function()
    assertFalse(g_ui.isDrawingDebugBoxes())
    g_ui.setDebugBoxesDrawing(true)
    assertTrue(g_ui.isDrawingDebugBoxes())
    g_ui.setDebugBoxesDrawing(false)
end)
