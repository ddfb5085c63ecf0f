-- Documents from outside built through g_html: whatever the markup, the
-- build ends, the widgets stay within the widget tree's limits and the
-- document can be destroyed.

_G.UIHTML = { create = function() return UIWidget.create() end }

assertTrue(g_resources.makeDir('/modules'))
assertTrue(g_resources.makeDir('/modules/input'))

local MaxWidgetDepth = 1024

local function settle()
    for _ = 1, 10 do pollDispatcher() end
end
local function newParent()
    local parent = UIWidget.create()
    g_ui.getRootWidget():addChild(parent)
    parent:setRect({ x = 0, y = 0, width = 400, height = 300 })
    return parent
end
-- The number of ancestors of the widget.
local function depthOf(widget)
    local depth = 0
    local ancestor = widget:getParent()
    while ancestor do
        depth = depth + 1
        ancestor = ancestor:getParent()
    end
    return depth
end
-- The deepest widget below `widget` along first children, and its depth.
local function deepest(widget)
    while widget:getFirstChild() do widget = widget:getFirstChild() end
    return widget, depthOf(widget)
end
local function warningsOf(records)
    local found = {}
    for _, record in ipairs(records) do
        if record.text:find('nested deeper than', 1, true) then found[#found + 1] = record.text end
    end
    return found
end
-- A page of `levels` nested divs around a text.
local function nestedPage(levels)
    return '<html>' .. string.rep('<div>', levels) .. 'leaf' .. string.rep('</div>', levels) .. '</html>'
end
-- Writes the page, loads it under a new parent and settles its layout.
local function loadPage(file, text)
    assertTrue(g_resources.writeFileContents('/modules/input/' .. file, text))
    local parent = newParent()
    local id
    local warnings = warningsOf(captureLog(function()
        id = g_html.load('input', file, parent)
        settle()
    end))
    return parent, id, warnings
end

test('a document nested far deeper than the widget tree builds widgets down to the limit', function()
    -- Deep enough that one call frame a level would overflow the stack.
    local parent, id, warnings = loadPage('deep.html', nestedPage(100000))
    assertTrue(id > 0)
    local last, depth = deepest(parent)
    assertEq(depth, MaxWidgetDepth)
    assertEq(last:getChildCount(), 0)
    assertEq(warnings, { 'WARNING: [input] 1 nodes nested deeper than ' .. MaxWidgetDepth ..
                         ' widgets were left out of the document' })
    -- What was left out is no longer in the document.
    assertEq(#parent:getChildren()[1]:querySelectorAll('div'), MaxWidgetDepth - depthOf(parent) - 1)

    -- Fragments stop at the same depth.
    local fragment
    warnings = warningsOf(captureLog(function() fragment = last:append('<p><b>more</b></p>') end))
    assertNil(fragment)
    assertEq(last:getChildCount(), 0)
    assertEq(#warnings, 1)
    fragment = last:getParent():append('<p><b>more</b></p>')
    assertEq(depthOf(fragment), MaxWidgetDepth)
    assertEq(fragment:getChildCount(), 0)
    settle()

    g_html.destroy(id)
    assertEq(parent:getChildCount(), 0)
    parent:destroy()
end)

test('a shallow document is built whole and warns of nothing', function()
    local parent, id, warnings = loadPage('shallow.html', nestedPage(50))
    local last, depth = deepest(parent)
    -- 50 elements and the text node below them.
    assertEq(depth, depthOf(parent) + 51)
    assertEq(last:getText(), 'leaf')
    assertEq(warnings, {})
    g_html.destroy(id)
    parent:destroy()
end)
