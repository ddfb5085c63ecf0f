-- UIWidget: construction, the tree, its indices and states, locks, focus,
-- lookups and destruction.

local FIRST, MIDDLE, LAST, ALTERNATE = 128, 256, 512, 1024
local DISABLED, FOCUS = 16, 2

-- A widget with the id, added to parent when one is given.
local function named(id, parent)
    local widget = UIWidget.create()
    widget:setId(id)
    if parent then parent:addChild(widget) end
    return widget
end

local function tree(count)
    local parent = UIWidget.create()
    local children = {}
    for i = 1, count do children[i] = named('c' .. i, parent) end
    return parent, children
end

local function ids(widgets)
    local out = {}
    for i, w in ipairs(widgets) do out[i] = w:getId() end
    return out
end

-- Every child's stored index agrees with its position.
local function assertIndices(parent)
    for i, child in ipairs(parent:getChildren()) do
        assertEq(parent:getChildIndex(child), i, 'index of ' .. child:getId())
        assertEq(parent:getChildByIndex(i), child, 'child at ' .. i)
    end
end

test('a new widget numbers its id and starts detached, enabled and visible', function()
    local a, b = UIWidget.create(), UIWidget.create()
    local n = tonumber(a:getId():match('^widget(%d+)$'))
    assertTrue(n ~= nil, 'default id ' .. a:getId())
    assertEq(b:getId(), 'widget' .. (n + 1))
    assertEq(a:getChildIndex(), -1)
    assertNil(a:getParent())
    local rect = a:getRect()
    assertEq({rect.width, rect.height}, {0, 0})
    for _, query in ipairs({'isExplicitlyVisible', 'isExplicitlyEnabled', 'isFocusable', 'isFirstOnStyle'}) do
        assertTrue(a[query](a), query)
    end
    assertFalse(a:isDestroyed())
    assertFalse(a:hasState(-1))
    -- Two levels above the constructor: the caller of a creating helper.
    local function make() local w = UIWidget.create() return w end
    local line = debug.getinfo(1, 'l').currentline + 1
    local made = make()
    assertEq(made:getSource(), '/uiwidget.lua:' .. line)
end)

test('insert positions count from the end for zero and below and are clamped', function()
    for _, case in ipairs({
        { index = 0, expected = { 'c1', 'c2', 'c3', 'new' } },
        { index = -1, expected = { 'c1', 'c2', 'new', 'c3' } },
        { index = 10, expected = { 'c1', 'c2', 'c3', 'new' } },
        { index = 1, expected = { 'new', 'c1', 'c2', 'c3' } },
        { index = -10, expected = { 'new', 'c1', 'c2', 'c3' } },
    }) do
        local parent = tree(3)
        local child = named('new')
        parent:insertChild(case.index, child)
        assertEq(ids(parent:getChildren()), case.expected, 'insert at ' .. case.index)
        assertIndices(parent)
    end
end)

test('index states follow adds at once and other changes after one deferred pass', function()
    local parent, c = tree(3)
    local function states() local s = {} for i, w in ipairs(parent:getChildren()) do
        s[i] = { w:hasState(FIRST), w:hasState(MIDDLE), w:hasState(LAST), w:hasState(ALTERNATE) } end return s end
    assertEq(states(), { { true, false, false, true }, { false, true, false, false }, { false, false, true, true } })

    parent:lowerChild(c[3])
    parent:moveChildToIndex(c[1], 3)
    assertEq(ids(parent:getChildren()), { 'c3', 'c2', 'c1' })
    assertIndices(parent)
    assertTrue(c[1]:hasState(FIRST), 'not yet recomputed')
    pollEvents()
    assertEq(states(), { { true, false, false, true }, { false, true, false, false }, { false, false, true, true } })
    assertTrue(c[3]:hasState(FIRST) and c[1]:hasState(LAST), 'states follow the new order')

    parent:raiseChild(c[3])
    assertEq(ids(parent:getChildren()), { 'c2', 'c1', 'c3' })
    parent:lowerChild(c[2]) -- already first
    assertEq(ids(parent:getChildren()), { 'c2', 'c1', 'c3' })
    assertIndices(parent)
end)

test('a child added elsewhere leaves its old parent, which renumbers', function()
    local old, c = tree(3)
    local new = UIWidget.create()
    new:addChild(c[1])
    assertEq(c[1]:getParent(), new)
    assertEq(new:getChildIndex(c[1]), 1)
    assertEq(old:getChildIndex(c[1]), -1)
    assertEq(ids(old:getChildren()), { 'c2', 'c3' })
    assertIndices(old)
    assertNil(old:getChildById('c1'))
end)

test('a widget that never had a child answers every tree operation', function()
    local empty = UIWidget.create()
    local stranger = named('stranger')
    assertEq(#empty:getChildren(), 0)
    assertEq(empty:getChildCount(), 0)
    assertNil(empty:getChildByIndex(1))
    assertNil(empty:getFirstChild())
    assertNil(empty:getLastChild())
    assertNil(empty:getChildById('stranger'))
    local logs = logTexts(captureLog(function()
        empty:raiseChild(stranger)
        empty:lowerChild(stranger)
        empty:lockChild(stranger)
        empty:unlockChild(stranger)
        empty:removeChild(stranger)
        empty:moveChildToIndex(stranger, 1)
        empty:reorderChildren({})
        empty:removeChildren()
        empty:destroyChildren()
        empty:focusNextChild(0)
    end))
    local unknown = 0
    for _, text in ipairs(logs) do
        if text:find('cannot find child', 1, true) then unknown = unknown + 1 end
    end
    assertEq(unknown, 4, 'raise, lower, lock and unlock find no child')
    assertEq(#empty:getChildren(), 0)
    assertNil(stranger:getParent())

    local child = named('only')
    empty:insertChild(-1, child)
    assertEq(ids(empty:getChildren()), { 'only' })
    assertEq(empty:getChildById('only'), child)
    assertIndices(empty)
end)

test('refused tree operations log and change nothing', function()
    local parent, c = tree(3)
    local stranger = named('stranger')
    local logs = logTexts(captureLog(function()
        parent:addChild(nil)
        parent:addChild(c[1])
        parent:insertChild(1, c[2])
        parent:insertChild(1, nil)
        parent:removeChild(stranger)
        parent:focusChild(stranger, 0)
        parent:raiseChild(stranger)
        parent:lockChild(stranger)
        parent:moveChildToIndex(c[1], 4)
        parent:reorderChildren({ c[3], c[2] })
        parent:reorderChildren({ c[3], c[3], c[1] })
        parent:reorderChildren({ c[3], stranger, c[1] })
    end))
    for _, expected in ipairs({
        'attempt to add a null child into a UIWidget', 'attempt to add a child again into a UIWidget',
        'attempt to insert a child again into a UIWidget', 'attempt to remove an unknown child from a UIWidget',
        'cannot find child', 'moving c1 to index 4 on ' .. parent:getId(),
        'attempt to insert a null child into a UIWidget', 'attempt to focus an unknown child in a UIWidget',
    }) do
        local found = false
        for _, text in ipairs(logs) do found = found or text:find(expected, 1, true) ~= nil end
        assertTrue(found, expected)
    end
    local invalid = 0
    for _, text in ipairs(logs) do
        if text:find('Invalid parameter for reorderChildren', 1, true) then invalid = invalid + 1 end
    end
    assertEq(invalid, 3, 'each list that is not a permutation is refused')
    assertEq(ids(parent:getChildren()), { 'c1', 'c2', 'c3' })
    assertNil(parent:getFocusedChild())
    assertFalse(stranger:isFocused())
    assertIndices(parent)

    parent:reorderChildren({ c[3], c[1], c[2] })
    assertEq(ids(parent:getChildren()), { 'c3', 'c1', 'c2' })
    assertIndices(parent)
end)

test('locks keep only the holder enabled and fall back to the earlier one', function()
    local parent, c = tree(3)
    local function enabled() local e = {} for i, w in ipairs(c) do e[i] = w:isEnabled() end return e end
    c[1]:lock()
    parent:lockChild(c[2])
    assertEq(enabled(), { false, true, false })
    assertEq(parent:getFocusedChild(), c[2])
    parent:unlockChild(c[2])
    assertEq(enabled(), { true, false, false })
    assertEq(parent:getFocusedChild(), c[1])
    assertTrue(c[1]:isFocused() and not c[1]:hasState(DISABLED))
    c[1]:unlock()
    assertEq(enabled(), { true, true, true })
    assertFalse(parent:isChildLocked(c[1]))
end)

test('removing the focused child refocuses by the auto-focus policy', function()
    for _, case in ipairs({ { policy = 2, expected = 'c2' }, { policy = 0, expected = nil } }) do
        local parent, c = tree(3)
        parent:setAutoFocusPolicy(case.policy)
        c[1]:setFocusable(false)
        c[3]:focus()
        assertTrue(c[3]:hasState(FOCUS))
        parent:removeChild(c[3])
        assertFalse(c[3]:isFocused(), 'the removed child lost the focus')
        local focused = parent:getFocusedChild()
        assertEq(focused and focused:getId(), case.expected, 'policy ' .. case.policy)
    end
end)

test('lookups by id climb to siblings of ancestors but not into their other children', function()
    local root, c = tree(2)
    local inner = named('inner', c[1])
    local cousin = named('cousin', c[2])
    assertEq(inner:backwardsGetWidgetById('c2'), c[2])
    assertNil(inner:backwardsGetWidgetById('cousin'))
    assertEq(root:recursiveGetChildById('cousin'), cousin)
    assertEq(inner:getRootParent(), root)
    assertEq(c[1]:getNextWidget(), c[2])
    assertNil(c[2]:getNextWidget())
    assertNil(c[1]:getPrevWidget())
    assertEq(ids(root:recursiveGetChildren()), { 'inner', 'c1', 'cousin', 'c2' })
    assertNil(root:getChildByIndex(0))
    assertEq(root:getChildByIndex(-1), c[2])
    assertEq(root:getChildIndex(nil), -1)
    assertEq(inner:getChildIndex(nil), 1)

    -- Two children under one id: the later one is found.
    local again = named('c1', root)
    assertEq(root:getChildById('c1'), again)
    assertEq(root:getChildById('c2'), c[2])
end)

test('position lookups take the topmost child and respect clipping', function()
    local parent = UIWidget.create()
    parent:setRect({ x = 0, y = 0, width = 10, height = 10 })
    local below, above, outside = UIWidget.create(), UIWidget.create(), UIWidget.create()
    below:setRect({ x = 0, y = 0, width = 5, height = 5 })
    above:setRect({ x = 2, y = 2, width = 5, height = 5 })
    outside:setRect({ x = 20, y = 20, width = 5, height = 5 })
    for _, w in ipairs({ below, above, outside }) do parent:addChild(w) end
    assertEq(parent:getChildByPos({ x = 3, y = 3 }), above)
    assertEq(parent:recursiveGetChildByPos({ x = 1, y = 1 }, false), below)
    assertEq(parent:recursiveGetChildByPos({ x = 21, y = 21 }, false), outside)
    parent:setClipping(true)
    assertNil(parent:recursiveGetChildByPos({ x = 21, y = 21 }, false))
    above:setPhantom(true)
    assertEq(parent:recursiveGetChildByPos({ x = 3, y = 3 }, false), below)
    assertEq(parent:recursiveGetChildByPos({ x = 3, y = 3 }, true), above)
end)

test('a custom id becomes a field of the parent unless the name is taken', function()
    local parent = UIWidget.create()
    parent.taken = 'mine'
    local a, b = UIWidget.create(), UIWidget.create()
    a:setId('named')
    b:setId('taken')
    parent:addChild(a)
    parent:addChild(b)
    assertEq(parent.named, a)
    assertEq(parent.taken, 'mine')
    a:setId('renamed')
    assertNil(parent.named)
    assertEq(parent.renamed, a)
    assertEq(parent:getChildById('renamed'), a)
    parent:destroyChildren()
    assertNil(parent.renamed)
    assertEq(parent:getChildCount(), 0)
    assertTrue(a:isDestroyed() and b:isDestroyed())
    assertEq(a:getChildIndex(), -1)
end)

test('destroy runs children first, leaves the parent and warns on a second call', function()
    local parent, c = tree(2)
    local grandchild = named('g', c[1])
    local order = {}
    for _, w in ipairs({ c[1], c[2], grandchild }) do
        w.onDestroy = function(self) order[#order + 1] = self:getId() end
    end
    c[1]:destroy()
    assertEq(order, { 'g', 'c1' })
    assertEq(ids(parent:getChildren()), { 'c2' })
    assertIndices(parent)
    assertEq(c[1]:getChildCount(), 0)
    assertEq(c[1]:getId(), 'c1')

    local logs = logTexts(captureLog(function() c[1]:destroy() end))
    assertEq(#logs, 1)
    assertContains(logs[1], "attempt to destroy widget 'c1' (")
    assertContains(logs[1], 'uiwidget.lua:')
    assertContains(logs[1], ') two times')

    local refused = logTexts(captureLog(function() parent:addChild(c[1]) end))
    assertContains(refused[1], 'attempt to add a destroyed child into a UIWidget')
    assertEq(parent:getChildCount(), 1)
end)

test('a widget never becomes its own child or a child of its descendants', function()
    local top = named('top')
    local parent, c = tree(2)
    top:addChild(parent)
    local grandchild = named('g', c[1])
    for _, case in ipairs({
        { 'adds itself', function() parent:addChild(parent) end, 'attempt to add a widget into itself or its own descendant' },
        { 'adds its ancestor', function() grandchild:addChild(top) end, 'attempt to add a widget into itself or its own descendant' },
        { 'inserts its parent', function() c[1]:insertChild(1, parent) end, 'attempt to insert a widget into itself or its own descendant' },
        { 'takes itself as parent', function() parent:setParent(parent) end, 'attempt to set a widget\'s own descendant as its parent' },
        { 'takes a grandchild as parent', function() parent:setParent(grandchild) end, 'attempt to set a widget\'s own descendant as its parent' },
    }) do
        local name, operation, message = case[1], case[2], case[3]
        local logs = logTexts(captureLog(operation))
        assertEq(#logs, 1, name)
        assertContains(logs[1], message)
        assertEq(parent:getParent(), top, name)
        assertEq(ids(top:getChildren()), { parent:getId() }, name)
        assertEq(ids(parent:getChildren()), { 'c1', 'c2' }, name)
        assertEq(ids(c[1]:getChildren()), { 'g' }, name)
        assertEq(grandchild:getChildCount(), 0, name)
        assertIndices(parent)
    end
end)

test('handlers that destroy themselves, a sibling or the parent leave a sound tree', function()
    local root, c = tree(3)
    -- Focus handler destroying its own widget and a sibling.
    c[2].onFocusChange = function(self, focused)
        if focused then self:destroy() c[3]:destroy() end
    end
    c[2]:focus()
    assertEq(ids(root:getChildren()), { 'c1' })
    assertIndices(root)

    -- A child's destroy handler destroying its parent while the parent's
    -- subtree is being taken down.
    local parent, children = tree(2)
    root:addChild(parent)
    children[1].onDestroy = function() parent:destroy() root:destroyChildren() end
    children[1]:destroy()
    assertTrue(parent:isDestroyed())
    assertEq(root:getChildCount(), 0)
    collectgarbage()
    pollEvents()
end)

test('handlers run while a child leaves may change the list it leaves', function()
    local FOCUS_LOST = 'onFocusChange'
    for _, case in ipairs({
        -- The focused last child loses its focus as it goes; its handler
        -- destroys the siblings before it.
        { 'siblings destroyed', 3, FOCUS_LOST, function(c, other) c[1]:destroy() c[2]:destroy() end, {}, {} },
        -- The handler takes the leaving child itself elsewhere.
        { 'child moved away', 1, FOCUS_LOST, function(c, other) other:addChild(c[1]) end, { 'c2', 'c3' }, { 'c1' } },
        -- The locked child is unlocked as it goes: a sibling enabled again
        -- destroys the last one.
        { 'sibling destroyed on unlock', 2, 'onEnabled', function(c, other) c[3]:destroy() end, { 'c1' }, {} },
    }) do
        local name, leaving, field, handler, remaining, moved = unpack(case)
        local parent, c = tree(3)
        local other = named('other')
        local widget = c[leaving]
        if field == FOCUS_LOST then
            widget:setFocusable(true)
            widget:focus()
            widget.onFocusChange = function(self, focused) if not focused then handler(c, other) end end
        else
            widget:lock()
            local fired = false
            c[1].onEnabled = function() if not fired then fired = true handler(c, other) end end
        end
        parent:removeChild(widget)
        assertEq(ids(parent:getChildren()), remaining, name)
        assertIndices(parent)
        assertEq(ids(other:getChildren()), moved, name)
        assertIndices(other)
        assertEq(widget:getParent(), #moved > 0 and other or nil, name)
    end

    -- A child inserted from another parent, whose focus handler empties the
    -- new parent while it leaves the old one, lands in the list that is left.
    local parent, c = tree(3)
    local old = named('old')
    local moving = named('moving', old)
    moving:setFocusable(true)
    moving:focus()
    moving.onFocusChange = function(self, focused) if not focused then parent:destroyChildren() end end
    parent:insertChild(4, moving)
    assertEq(ids(parent:getChildren()), { 'moving' })
    assertIndices(parent)
    assertEq(old:getChildCount(), 0)

    -- A child whose focus handler destroys it as it leaves its old parent
    -- joins no one.
    local doomed = named('doomed', old)
    doomed:setFocusable(true)
    doomed:focus()
    doomed.onFocusChange = function(self, focused) if not focused then self:destroy() end end
    parent:addChild(doomed)
    assertEq(ids(parent:getChildren()), { 'moving' })
    assertNil(doomed:getParent())
end)

test('removeChildren lets go of children that only their parent holds', function()
    local parent = UIWidget.create()
    local destroyed = 0
    ;(function()
        for _ = 1, 3 do
            local child = UIWidget.create()
            child.onDestroy = function() destroyed = destroyed + 1 end
            parent:addChild(child)
        end
    end)()
    collectgarbage()
    collectgarbage()
    parent:removeChildren()
    assertEq(parent:getChildCount(), 0)
    assertEq(destroyed, 0)
end)

test('a style from a table reaches the widget and its onStyleApply field', function()
    local widget = UIWidget.create()
    local seen
    widget.onStyleApply = function(self, name, node) seen = node end
    widget:applyStyle({ color = 'red', checked = 'true' })
    assertEq(widget:getColor(), { r = 255, g = 0, b = 0, a = 255 })
    assertTrue(widget:isChecked())
    assertEq(seen and seen.color, 'red')
    assertFalse(widget:isFirstOnStyle())
end)

test('widget rows called without their object are skipped with a warning', function()
    local skipped = 'WARNING: Lua warning: member function call skipped because the passed object is nil'
    -- A dot in place of the colon: no object, or one of another class.
    local foreign = g_dispatcher.addEvent(function() end)
    for _, case in ipairs({
        { 'hasChildren', false }, { 'isFirst', false }, { 'getDisplay', 0 }, { 'getIconAlign', 0 },
        { 'getBackgroundWidth', 0 }, { 'getCenter', { x = 0, y = 0 } }, { 'getMinSize', { width = -1, height = -1 } },
    }) do
        for _, object in ipairs({ 'none', foreign }) do
            local result
            local logs = logTexts(captureLog(function()
                if object == 'none' then result = UIWidget[case[1]]() else result = UIWidget[case[1]](object) end
            end))
            assertEq(result, case[2], case[1])
            assertEq(logs, { skipped }, case[1])
        end
    end
    foreign:cancel()
    -- Every row of the widget classes survives the call.
    for _, class in ipairs({ 'UIWidget', 'UITextEdit', 'UIGraph', 'UIQrCode', 'UIParticles', 'UILayout',
        'UIBoxLayout', 'UIVerticalLayout', 'UIHorizontalLayout', 'UIGridLayout', 'UIAnchorLayout' }) do
        for _, row in pairs(_G[class]) do
            if type(row) == 'function' then captureLog(function() pcall(row) end) end
        end
    end
end)
