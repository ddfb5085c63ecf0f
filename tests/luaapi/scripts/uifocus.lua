-- Moving the focus among a widget's children, and the focus a press gives:
-- hidden, disabled and unfocusable children are passed over.

local KEYBOARD = 1

-- Children a..e of a new parent; c is unfocusable, e hidden.
local function family()
    local parent = UIWidget.create()
    local children = {}
    for _, id in ipairs({ 'a', 'b', 'c', 'd', 'e' }) do
        local child = UIWidget.create()
        child:setId(id)
        parent:addChild(child)
        children[id] = child
    end
    children.c:setFocusable(false)
    children.e:hide()
    return parent, children
end

test('the next and the previous eligible child take the focus, wrapping only when asked', function()
    for _, case in ipairs({
        { move = 'focusNextChild', from = 'b', rotate = false, to = 'd' },
        { move = 'focusNextChild', from = 'd', rotate = false, to = 'd' },
        { move = 'focusNextChild', from = 'd', rotate = true, to = 'a' },
        { move = 'focusNextChild', from = nil, rotate = false, to = 'a' },
        { move = 'focusPreviousChild', from = 'd', rotate = false, to = 'b' },
        { move = 'focusPreviousChild', from = 'a', rotate = false, to = 'a' },
        { move = 'focusPreviousChild', from = 'a', rotate = true, to = 'd' },
        { move = 'focusPreviousChild', from = nil, rotate = false, to = 'd' },
    }) do
        local parent, children = family()
        local what = string.format('%s from %s, rotate %s', case.move, tostring(case.from), tostring(case.rotate))
        parent:focusChild(case.from and children[case.from] or nil, KEYBOARD)
        parent[case.move](parent, KEYBOARD, case.rotate)
        assertEq(parent:getFocusedChild():getId(), case.to, what)
        assertEq(parent:getFocusedChild():getLastFocusReason(), KEYBOARD, what)
    end
end)

test('a disabled parent still moves the focus among its enabled children', function()
    local parent, children = family()
    parent:setEnabled(false)
    parent:focusNextChild(KEYBOARD, false)
    assertEq(parent:getFocusedChild(), children.a)
end)

test('children shown and hidden together, a parent hidden or disabled with its descendants', function()
    local parent, children = family()
    parent:hideChildren()
    for _, id in ipairs({ 'a', 'b', 'c', 'd', 'e' }) do assertTrue(children[id]:isHidden(), id) end
    parent:showChildren()
    for _, id in ipairs({ 'a', 'b', 'c', 'd', 'e' }) do assertFalse(children[id]:isHidden(), id) end

    -- A parent's flags reach every descendant, the descendants told first.
    local grandchild = UIWidget.create()
    children.a:addChild(grandchild)
    local told = {}
    for _, widget in ipairs({ parent, children.a, grandchild }) do
        widget.onVisibilityChange = function(self, visible) told[#told + 1] = self end
    end
    parent:hide()
    assertTrue(grandchild:isHidden())
    assertEq(told, { grandchild, children.a, parent })
    parent:show()
    assertFalse(grandchild:isHidden())
    parent:disable()
    assertTrue(children.a:isDisabled())
    assertTrue(grandchild:isDisabled())
    parent:setDisabled(false)
    assertFalse(children.a:isDisabled())
    children.a:setDisabled(true)
    assertFalse(children.a:isExplicitlyEnabled())
    children.a:enable()
    assertTrue(children.a:isEnabled())
    -- Without a hovered widget no child is hovered.
    assertNil(parent:getHoveredChild())
    assertFalse(parent:isHovered(true))
end)
