-- UIQrCode from Lua: the code and its stored border.

test('a new widget has no code and the border 1', function()
    local widget = UIQrCode.create()
    assertEq(widget:getClassName(), 'UIQrCode')
    assertEq(widget:getCode(), '')
    assertEq(widget:getCodeBorder(), 1)
end)

test('setCode takes a border without storing it, setCodeBorder stores it', function()
    local widget = UIQrCode.create()
    widget:setCode('korvalin', 4)
    assertEq(widget:getCode(), 'korvalin')
    assertEq(widget:getCodeBorder(), 1)
    widget:setCodeBorder(2)
    assertEq(widget:getCodeBorder(), 2)
    assertEq(widget:getCode(), 'korvalin')
    -- The size came from the first symbol (21 modules, 4 on each side) and stays.
    assertEq(widget:getWidth(), 29)
end)
