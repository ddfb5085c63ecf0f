-- Layouts from Lua: the classes, their update scheduling, handing a widget a
-- new layout, and the widget's anchor rows.

local TOP, BOTTOM, LEFT, RIGHT = 1, 2, 3, 4

local function rect(x, y, w, h) return { x = x, y = y, width = w, height = h } end

local function panel(childHeights)
    local parent = UIWidget.create()
    parent:setRect(rect(0, 0, 100, 100))
    local children = {}
    for i, height in ipairs(childHeights or {}) do
        children[i] = UIWidget.create()
        children[i]:setId('c' .. i)
        children[i]:setRect(rect(0, 0, 10, height))
        parent:addChild(children[i])
    end
    return parent, children
end

test('each layout class answers its own type tests', function()
    local kinds = {
        { UIVerticalLayout, { anchor = false, box = true, horizontal = false, vertical = true, grid = false } },
        { UIHorizontalLayout, { anchor = false, box = true, horizontal = true, vertical = false, grid = false } },
        { UIGridLayout, { anchor = false, box = false, horizontal = false, vertical = false, grid = true } },
        { UIAnchorLayout, { anchor = true, box = false, horizontal = false, vertical = false, grid = false } },
    }
    for i, kind in ipairs(kinds) do
        local layout = kind[1].create(nil)
        assertEq({
            anchor = layout:isUIAnchorLayout(), box = layout:isUIBoxLayout(),
            horizontal = layout:isUIHorizontalLayout(), vertical = layout:isUIVerticalLayout(),
            grid = layout:isUIGridLayout(),
        }, kind[2], 'kind ' .. i)
    end
end)

test('a layout without a parent widget takes its settings and places nothing', function()
    local layout = UIVerticalLayout.create(nil)
    assertNil(layout:getParentWidget())
    layout:setSpacing(5)
    layout:setAlignBottom(true)
    assertTrue(layout:isAlignBottom())
    layout:update()
    assertFalse(layout:isUpdating())

    -- setParent(nil) lets a layout go: it places nothing from then on.
    local parent, children = panel({ 10 })
    local owned = UIVerticalLayout.create(parent)
    owned:setParent(nil)
    assertNil(owned:getParentWidget())
    children[1]:setRect(rect(5, 5, 10, 10))
    owned:update()
    assertEq(children[1]:getRect(), rect(5, 5, 10, 10))

    local grid = UIGridLayout.create(nil)
    grid:setCellSize({ width = 20, height = 10 })
    grid:setCellSpacing(300)
    grid:setNumLines(70000)
    assertEq({ grid:getCellSize(), grid:getCellSpacing(), grid:getNumLines(), grid:getNumColumns() },
        { { width = 20, height = 10 }, 44, 4464, 1 })
end)

test('setLayout hands every child to the new layout and leaves the old one without owner', function()
    local parent, children = panel({ 10, 20 })
    local old = parent:getLayout()
    assertTrue(old:isUIAnchorLayout(), 'the first child brings an anchor layout')
    local layout = UIVerticalLayout.create(parent)
    layout:setSpacing(5)
    parent:setLayout(layout)
    assertEq(parent:getLayout(), layout)
    assertNil(old:getParentWidget())
    assertEq(layout:getParentWidget(), parent)
    assertEq({ children[1]:getRect(), children[2]:getRect() }, { rect(0, 0, 100, 10), rect(0, 15, 100, 20) })
    assertError(function() parent:setLayout(nil) end, 'attempt to set a nil layout to a widget')

    -- The layout it has: nothing changes, the anchors stay.
    local anchored, kids = panel({ 10 })
    kids[1]:fill('parent')
    anchored:setLayout(anchored:getLayout())
    assertEq(anchored:getLayout():getParentWidget(), anchored)
    anchored:setRect(rect(0, 0, 50, 60))
    assertEq(kids[1]:getRect(), rect(0, 0, 50, 60))
end)

test('an update asked for during a placement runs once on the next turn', function()
    local parent = panel({ 10 })
    local layout = UIVerticalLayout.create(parent)
    parent:setLayout(layout)
    local runs, sawUpdating = 0, nil
    parent.onLayoutUpdate = function(self)
        runs = runs + 1
        sawUpdating = self:getLayout():isUpdating()
        if runs == 1 then
            self:getLayout():update()
            self:getLayout():update()
        end
    end
    layout:update()
    assertEq(runs, 1)
    assertTrue(sawUpdating)
    assertFalse(layout:isUpdating())
    pollEvents()
    assertEq(runs, 2)
    pollEvents()
    assertEq(runs, 2)
end)

test('updates stay disabled until every disable has its enable', function()
    local parent, children = panel({ 10 })
    local layout = UIVerticalLayout.create(parent)
    parent:setLayout(layout)
    layout:enableUpdates()
    layout:disableUpdates()
    assertTrue(layout:isUpdateDisabled(), 'an enable at zero stays at zero')
    layout:disableUpdates()
    layout:enableUpdates()
    assertTrue(layout:isUpdateDisabled())
    layout:setSpacing(3)
    children[1]:setRect(rect(50, 50, 10, 10))
    layout:update()
    assertEq(children[1]:getRect(), rect(50, 50, 10, 10), 'no placement while disabled')
    layout:enableUpdates()
    assertFalse(layout:isUpdateDisabled())
    assertEq(children[1]:getRect(), rect(50, 50, 10, 10), 'an enable places nothing')
    layout:update()
    assertEq(children[1]:getRect(), rect(0, 0, 100, 10))
end)

test('a temporary suspension lasts until the batch has run, however often it is asked for', function()
    local parent, children = panel({ 10 })
    local layout = UIVerticalLayout.create(parent)
    parent:setLayout(layout)
    parent:disableUpdateTemporarily()
    parent:disableUpdateTemporarily()
    assertTrue(layout:isUpdateDisabled())
    layout:setSpacing(1)
    parent:setPaddingTop(7)
    assertEq(children[1]:getY(), 0)
    pollEvents()
    assertFalse(layout:isUpdateDisabled(), 'counted once')
    assertEq(children[1]:getY(), 7, 'placed when it ends')
end)

test('anchors from Lua: edges, their hooks, centring and breaking', function()
    local parent, children = panel({ 10, 10 })
    local a, b = children[1], children[2]
    a:fill('parent')
    assertEq(a:getRect(), rect(0, 0, 100, 100))
    assertEq(a:getAnchors(), { LEFT, RIGHT, TOP, BOTTOM })
    assertEq(a:getAnchorType(RIGHT), RIGHT)
    a:removeAnchor(RIGHT)
    assertEq(a:getAnchorType(RIGHT), 0)
    assertTrue(a:hasAnchoredLayout())

    b:setRect(rect(0, 0, 20, 20))
    b:centerIn('parent')
    assertEq(b:getRect(), rect(40, 40, 20, 20))
    b:addAnchor(TOP, 'c1', TOP)
    assertEq(b:getY(), 0)
    assertEq(b:getRect(), rect(40, 0, 20, 60), 'a second edge on a centred axis stretches')
    b:breakAnchors()
    assertEq(b:getAnchors(), {})
    b:setRect(rect(0, 0, 20, 20))

    parent:getLayout():centerIn(b, 'parent')
    assertEq(b:getRect(), rect(40, 40, 20, 20))
    parent:getLayout():removeAnchors(b)
    parent:setRect(rect(0, 0, 200, 200))
    assertEq(b:getRect(), rect(40, 40, 20, 20), 'no anchors: it stays')
end)

test('anchors without an anchor layout are refused with a message', function()
    local parent, children = panel({ 10 })
    parent:setLayout(UIHorizontalLayout.create(parent))
    local records = captureLog(function()
        children[1]:addAnchor(TOP, 'parent', TOP)
        children[1]:centerIn('parent')
        children[1]:fill('parent')
        children[1]:breakAnchors()
    end)
    local texts = logTexts(records)
    assertEq(#texts, 3)
    for _, text in ipairs(texts) do
        assertContains(text, "cannot add anchors to widget 'c1': the parent doesn't use anchors layout")
    end
    assertNil(children[1]:getAnchoredLayout())
    assertEq(children[1]:getAnchors(), {})
end)

test('destroying the owner leaves its layout without parent', function()
    local parent = panel({ 10 })
    local layout = UIGridLayout.create(parent)
    parent:setLayout(layout)
    parent:destroy()
    assertNil(layout:getParentWidget())
    layout:setNumColumns(3)
    pollEvents()
end)

test('virtual offset and children rectangle', function()
    local parent, children = panel({ 10, 30 })
    parent:setLayout(UIVerticalLayout.create(parent))
    parent:setVirtualOffset({ x = 0, y = 5 })
    assertEq(parent:getVirtualOffset(), { x = 0, y = 5 })
    assertEq(children[1]:getRect(), rect(0, -5, 100, 10))
    children[2]:setMarginBottom(100)
    assertEq(parent:getChildrenRect(), rect(0, -5, 100, 140))
    children[1]:setVisible(false)
    children[2]:setVisible(false)
    parent:setPaddingLeft(4)
    assertEq(parent:getChildrenRect(), rect(4, 0, 96, 100), 'no visible child: the padding area')
    children[1]:setFixedSize(true)
    assertTrue(children[1]:isFixedSize())
end)

test('intersection tests take the rectangle, the margin or the padding area, edges included', function()
    local widget = UIWidget.create()
    widget:setRect(rect(10, 10, 10, 10))
    widget:setMarginLeft(3)
    widget:setPaddingTop(2)
    for _, case in ipairs({
        { 'intersects', rect(19, 19, 5, 5), true }, { 'intersects', rect(20, 10, 5, 5), false },
        { 'intersectsMargin', rect(7, 10, 1, 1), true }, { 'intersectsMargin', rect(6, 10, 1, 1), false },
        { 'intersectsPadding', rect(10, 11, 5, 1), false }, { 'intersectsPadding', rect(10, 12, 5, 1), true },
    }) do
        local method, other, expected = case[1], case[2], case[3]
        assertEq(widget[method](widget, other), expected, method .. ' ' .. other.x .. ',' .. other.y)
    end
end)
