-- The widget's own event handlers: a geometry change keeps the children no
-- layout places inside the new rectangle, then tells Lua the new rectangle
-- before the old one; a widget shown again is bound into its parent.

local ANCHOR_TOP = 1

local function rect(x, y, width, height) return { x = x, y = y, width = width, height = height } end

local function widgetAt(r, parent)
    local widget = UIWidget.create()
    if parent then parent:addChild(widget) end
    widget:setRect(r)
    return widget
end

test('a geometry change binds unanchored children and reports the new rectangle first', function()
    local parent = widgetAt(rect(0, 0, 100, 100))
    local loose = widgetAt(rect(70, 70, 20, 20), parent)
    local anchored = widgetAt(rect(80, 0, 20, 20), parent)
    anchored:addAnchor(ANCHOR_TOP, 'parent', ANCHOR_TOP)
    pollEvents()

    local reported = {}
    parent.onGeometryChange = function(self, newRect, oldRect) reported[#reported + 1] = { newRect, oldRect } end
    parent:setRect(rect(0, 0, 50, 50))
    pollEvents()
    assertEq(reported, { { rect(0, 0, 50, 50), rect(0, 0, 100, 100) } })
    assertEq(loose:getRect(), rect(30, 30, 20, 20))
    -- Left to its anchor layout, which holds only its top.
    assertEq(anchored:getX(), 80)
end)

test('a widget shown again comes back inside its parent', function()
    local parent = widgetAt(rect(0, 0, 40, 40))
    local child = widgetAt(rect(0, 0, 10, 10), parent)
    child:hide()
    child:setRect(rect(100, 100, 10, 10))
    local seen = {}
    child.onVisibilityChange = function(self, visible) seen[#seen + 1] = visible end
    child:show()
    assertEq(seen, { true })
    assertEq(child:getRect(), rect(30, 30, 10, 10))
    assertEq(child:getParent(), parent)
end)
