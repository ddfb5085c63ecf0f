-- Layouts declared in kzui files: displayUI builds the panel and its
-- children, and each child ends up in the rectangle its layout gives.

local function rect(x, y, w, h) return { x = x, y = y, width = w, height = h } end

-- Each case: the kzui text of one panel (id "panel") and the rectangles of
-- widgets by id once the deferred work has run.
local cases = {
    {
        name = 'a vertical box stacks with spacing and fits the parent to its children',
        ui = [[
Item < UIWidget
  height: 10
UIWidget
  id: panel
  size: 100 200
  layout:
    type: verticalBox
    spacing: 5
    fit-children: true
  Item
    id: a
  Item
    id: b
    height: 20
  Item
    id: hidden
    rect: 50 50 10 10
    visible: false
  Item
    id: c
    height: 30
]],
        expected = {
            a = rect(0, 0, 100, 10), b = rect(0, 15, 100, 20), c = rect(0, 40, 100, 30),
            hidden = rect(50, 50, 10, 10), panel = rect(0, 0, 100, 70),
        },
    },
    {
        name = 'a fitting box inside a fitting box grows its parent in turn',
        ui = [[
Box < UIWidget
  layout: verticalBox
    spacing: 2
    fit-children: true
Row < UIWidget
  height: 10
Box
  id: panel
  size: 100 500
  Row
    id: top
  Box
    id: inner
    Row
    Row
    Row
]],
        expected = { top = rect(0, 0, 100, 10), inner = rect(0, 12, 100, 34), panel = rect(0, 0, 100, 46) },
    },
    {
        name = 'align-bottom stacks upwards from one pixel inside the bottom',
        ui = [[
UIWidget
  id: panel
  size: 100 200
  layout: verticalBox
    spacing: 5
    align-bottom: true
  UIWidget
    id: a
    height: 10
  UIWidget
    id: b
    height: 20
]],
        expected = { a = rect(0, 164, 100, 10), b = rect(0, 179, 100, 20) },
    },
    {
        name = 'a horizontal box stacks from the right and keeps fixed heights',
        ui = [[
UIWidget
  id: panel
  size: 100 50
  layout: horizontalBox
    spacing: 4
    align-right: true
  UIWidget
    id: a
    width: 10
  UIWidget
    id: b
    size: 20 10
    fixed-size: true
]],
        expected = { a = rect(65, 0, 10, 50), b = rect(79, 20, 20, 10) },
    },
    {
        name = 'a grid fills its rows and fits the parent to the used rows',
        ui = [[
Cell < UIWidget
UIWidget
  id: panel
  size: 200 300
  layout: grid
    cell-size: 32 32
    cell-spacing: 2
    num-columns: 3
    fit-children: true
  Cell
    id: a
  Cell
    id: b
  Cell
    id: c
  Cell
    id: d
  Cell
    id: e
]],
        expected = { a = rect(0, 0, 32, 32), c = rect(68, 0, 32, 32), e = rect(34, 34, 32, 32),
                     panel = rect(0, 0, 200, 66) },
    },
    {
        name = 'a flowing grid takes its columns from the width and spreads them',
        ui = [[
UIWidget
  id: panel
  size: 100 100
  layout:
    type: grid
    cell-size: 30 30
    flow: true
    auto-spacing: true
  UIWidget
    id: a
  UIWidget
    id: b
  UIWidget
    id: c
  UIWidget
    id: d
]],
        expected = { b = rect(35, 0, 30, 30), c = rect(70, 0, 30, 30), d = rect(0, 35, 30, 30) },
    },
    {
        name = 'anchors tie children to the parent and to siblings by id and place',
        ui = [[
UIWidget
  id: panel
  size: 101 101
  UIWidget
    id: below
    size: 10 10
    anchors.top: title.bottom
    anchors.left: next.horizontalCenter
  UIWidget
    id: title
    height: 20
    anchors.top: parent.top
    anchors.left: parent.left
    anchors.right: parent.right
  UIWidget
    id: middle
    size: 41 21
    anchors.centerIn: parent
  UIWidget
    id: filled
    anchors.fill: middle
]],
        expected = {
            title = rect(0, 0, 101, 20), below = rect(50, 19, 10, 10),
            middle = rect(30, 40, 41, 21), filled = rect(30, 40, 41, 21),
        },
    },
}

test('each kzui panel lays out its children', function()
    for i, case in ipairs(cases) do
        g_ui.clearStyles()
        local file = '/layout-case-' .. i
        assertTrue(g_resources.writeFileContents(file .. '.kzui', case.ui))
        local panel = g_ui.displayUI(file)
        assertNe(panel, nil, case.name)
        for _ = 1, 3 do pollEvents() end
        for id, expected in pairs(case.expected) do
            local widget = id == 'panel' and panel or panel:getChildById(id)
            assertNe(widget, nil, case.name .. ': ' .. id)
            assertEq(widget:getRect(), expected, case.name .. ': ' .. id)
        end
        panel:destroy()
    end
end)

test('layout and anchor declarations that cannot apply are logged with their reasons', function()
    local failures = {
        { 'UIWidget\n  layout: Grid\n', 'cannot determine layout type' },
        { 'UIWidget\n  layout: verticalBox\n  UIWidget\n    anchors.top: parent.top\n',
          "cannot create anchor, the parent widget doesn't use anchor layout!" },
        { 'UIWidget\n  UIWidget\n    anchors.top: parent\n', 'invalid anchor description' },
        { 'UIWidget\n  UIWidget\n    anchors.side: parent.top\n', 'invalid anchor edge' },
        { 'UIWidget\n  UIWidget\n    anchors.top: parent.side\n', 'invalid anchor target edge' },
    }
    for _, failure in ipairs(failures) do
        g_ui.clearStyles()
        local records = captureLog(function() g_ui.loadUIFromString(failure[1], UIWidget.create()) end)
        local texts = table.concat(logTexts(records), '\n')
        assertContains(texts, 'failed to apply style to widget', failure[2])
        assertContains(texts, failure[2])
    end
end)
