-- The events of focus changes, hiding a focused child, checking and the
-- mouse grab: who hears what, in which order, and when nothing is heard.

local MOUSE, KEYBOARD, ACTIVE = 0, 1, 2

-- Children a, b and c of a new parent, each recording its focus events into
-- heard, the parent its child focus changes.
local function family()
    local parent = UIWidget.create()
    parent:setId('parent')
    local heard = {}
    local children = {}
    for _, id in ipairs({ 'a', 'b', 'c' }) do
        local child = UIWidget.create()
        child:setId(id)
        parent:addChild(child)
        child.onFocusChange = function(self, focused, reason)
            heard[#heard + 1] = string.format('%s %s %d', self:getId(), tostring(focused), reason)
        end
        children[id] = child
    end
    parent.onChildFocusChange = function(self, focused, unfocused, reason)
        heard[#heard + 1] = string.format('child %s from %s %d', focused and focused:getId() or 'none',
                                          unfocused and unfocused:getId() or 'none', reason)
    end
    return parent, children, heard
end

local function clear(list)
    for i = #list, 1, -1 do list[i] = nil end
end

test('a focus change tells the new child, then the old one, then the parent; no change tells nobody', function()
    local parent, c, heard = family()
    parent:focusChild(c.a, MOUSE)
    clear(heard)
    parent:focusChild(c.b, KEYBOARD)
    assertEq(heard, { 'b true 1', 'a false 1', 'child b from a 1' })
    assertTrue(c.b:isFocused())
    assertFalse(c.a:isFocused())

    clear(heard)
    parent:focusChild(c.b, MOUSE)
    assertEq(heard, {}, 'focusing the focused child again')
    assertEq(c.b:getLastFocusReason(), KEYBOARD)

    parent:focusChild(nil, MOUSE)
    assertEq(heard, { 'b false 0', 'child none from b 0' })
    assertNil(parent:getFocusedChild())
    assertFalse(c.b:isFocused())
end)

test('hiding the focused child gives the focus to the previous eligible sibling, wrapping to the last', function()
    for _, case in ipairs({
        { hide = 'b', to = 'a' },
        { hide = 'a', to = 'c' },
    }) do
        local parent, c, heard = family()
        parent:focusChild(c[case.hide], MOUSE)
        clear(heard)
        c[case.hide]:hide()
        assertEq(parent:getFocusedChild(), c[case.to], 'hiding ' .. case.hide)
        assertEq(c[case.to]:getLastFocusReason(), ACTIVE, 'hiding ' .. case.hide)
        assertEq(heard[#heard], string.format('child %s from %s %d', case.to, case.hide, ACTIVE), 'hiding ' .. case.hide)
    end
end)

test('checking calls onCheckChange only when the state changes', function()
    local widget = UIWidget.create()
    local calls = {}
    widget.onCheckChange = function(self, checked) calls[#calls + 1] = checked end
    widget:setChecked(false)
    widget:setChecked(true)
    widget:setChecked(true)
    widget:setChecked(false)
    assertEq(calls, { true, false })
    assertFalse(widget:isChecked())
end)

test('only the widget holding the mouse grab can give it back', function()
    local root = g_ui.getRootWidget()
    local holder, other = UIWidget.create(), UIWidget.create()
    root:addChild(holder)
    root:addChild(other)
    holder:grabMouse()
    other:ungrabMouse()
    assertTrue(g_ui.isMouseGrabbed(), 'another widget ungrabbing')
    holder:ungrabMouse()
    assertFalse(g_ui.isMouseGrabbed())
    holder:destroy()
    other:destroy()
end)
