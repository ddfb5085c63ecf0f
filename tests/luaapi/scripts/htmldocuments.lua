-- Documents of modules built into widgets through g_html: the widget tree,
-- styles from linked, inline and global sheets, the Lua hooks, fragments
-- added under widgets, queries and destruction.

local calls = {}
local function record(...)
    local parts = {}
    for i = 1, select('#', ...) do parts[i] = tostring(select(i, ...)) end
    calls[#calls + 1] = table.concat(parts, ' ')
end
local function callsStartingWith(prefix)
    local found = {}
    for _, call in ipairs(calls) do
        if call:sub(1, #prefix) == prefix then found[#found + 1] = call end
    end
    return found
end

-- The widget class of HTML elements and texts, listening to every hook.
_G.UIHTML = {
    create = function()
        local widget = UIWidget.create()
        widget.onCreateByHTML = function(self, tag, attributes, module)
            record('create', tag, module, attributes.id)
        end
        widget.__applyOrBindHtmlAttribute = function(self, name, value, inherited, module)
            record('attr', self:getId(), name, value, inherited, module)
        end
        widget.__onHtmlProcessFinished = function(self, sources)
            local names = {}
            for name, source in pairs(sources) do names[#names + 1] = name .. '=' .. source end
            table.sort(names)
            record('finished', self:getId(), table.concat(names, ','))
        end
        widget.__scriptHtml = function(self, module, text, html) record('script', self:getId(), module, text, html) end
        widget.__childFor = function(self, module, expression, html, count)
            record('for', self:getId(), module, expression, count)
        end
        widget.addOptionFromHtml = function(self, text, value) record('option', self:getId(), text, value) end
        return widget
    end,
}
local groupsMade = 0
local groups = {}
_G.UIRadioGroup = {
    create = function()
        groupsMade = groupsMade + 1
        local group = UIWidget.create()
        group:setId('group' .. groupsMade)
        groups[#groups + 1] = group
        group.addWidget = function(self, widget) record('join', self:getId(), widget:getId()) end
        return group
    end,
}

assertTrue(g_resources.makeDir('/modules'))
assertTrue(g_resources.makeDir('/modules/docs'))
assertTrue(g_resources.writeFileContents('/modules/docs/page.css', [[
.box { background-color: #0000ff; width: 200px; height: 100px; display: block; }
#panel { color: #ff0000; }
#main { color: #00ff00 !important; }
#main { color: #ffff00; }
.marked:checked, .other { opacity: 0.5; }
]]))
assertTrue(g_resources.writeFileContents('/modules/docs/page.html', [[
<link href="page.css">
<html>
<script>first()</script>
<style> #main { display: block; width: 50px; height: 20px; } </style>
<div id="panel" class="box Fancy" style="height: 60px">
  <p id="first">Hello</p>
  <span id="bound">{{ name }}</span>
  <img id="picture" src="icon.png" width="3" onclick="go()" value="v" *if="shown">
  <input type="radio" name="choice" id="r1"><input type="radio" name="choice" id="r2">
  <input type="radio" name="choice" id="r3"><input type="radio" id="loose">
  <select id="pick"><option value="1">One</option><div value="2">Two</div></select>
  <div *for="item in items" id="template"><b>never built</b></div>
  <p id="strong" style="color: #00ffff; opacity: 0.5 : 0.9; width; opacity: 0.75">Own</p>
  <p id="marked" class="marked"></p>
</div>
<div id="main" class="other"></div>
<script>last()</script>
</html>
]]))
assertTrue(g_resources.writeFileContents('/fancy.kzui', 'Fancy < UIWidget\n  opacity: 0.25\n'))
g_ui.importStyle('/fancy')

local function newParent()
    local parent = UIWidget.create()
    g_ui.getRootWidget():addChild(parent)
    parent:setRect({ x = 0, y = 0, width = 400, height = 300 })
    return parent
end
local function settle()
    for _ = 1, 10 do pollDispatcher() end
end
local function load(parent)
    calls = {}
    local id = g_html.load('docs', 'page.html', parent)
    settle()
    return id
end
-- Runs `body` on a fresh copy of the page, destroyed afterwards.
local function withPage(body)
    local parent = newParent()
    local id = load(parent)
    body(parent, parent:getChildById('panel'), id)
    g_html.destroy(id)
    parent:destroy()
end
local function colorOf(widget)
    local color = widget:getColor()
    return { color.r, color.g, color.b }
end

test('a page builds one widget per element and text, with its style names and ids', function()
    withPage(function(parent, panel, id)
        assertTrue(id > 0)
        local top = parent:getChildren()
        assertEq(#top, 2)
        assertEq({ top[1]:getId(), top[2]:getId() }, { 'panel', 'main' })
        local ids = {}
        for _, child in ipairs(panel:getChildren()) do ids[#ids + 1] = child:getId() end
        -- No widget for the template or the select's options; the radios are
        -- TextEdit styles that do not exist here, so UIHTML.
        assertEq(ids, { 'first', 'bound', 'picture', 'r1', 'r2', 'r3', 'loose', 'pick', 'strong', 'marked' })
        local text = panel:getChildById('first'):getFirstChild()
        assertEq(text:getStyleName(), 'UIHTML')
        assertEq(text:getText(), 'Hello')
        assertEq(text:isPhantom(), true)
        assertEq(text:isFocusable(), false)
        assertEq(text:getTextAlign(), 5) -- top-left
        assertTrue(text:isOnHtml())
        assertTrue(text:getHtmlId():find('^html_') ~= nil)
        assertEq(panel:getChildById('pick'):getChildCount(), 0)
    end)
end)

test('linked, inline and document sheets style the widgets and lay them out', function()
    withPage(function(parent, panel, id)
        local main = parent:getChildById('main')
        -- Inline height wins over the sheet's; the class style merged too.
        assertEq(panel:getRect(), { x = 0, y = 0, width = 200, height = 60 })
        assertEq(main:getRect(), { x = 0, y = 60, width = 50, height = 20 })
        assertEq(panel:getBackgroundColor(), { r = 0, g = 0, b = 255, a = 255 })
        assertEq(panel:getOpacity(), 0.25)
        -- An important value keeps its place against a later rule.
        assertEq(colorOf(main), { 0, 255, 0 })
        -- Inherited down to elements and texts, except where a node has its own.
        assertEq(colorOf(panel), { 255, 0, 0 })
        assertEq(colorOf(panel:getChildById('first')), { 255, 0, 0 })
        assertEq(colorOf(panel:getChildById('first'):getFirstChild()), { 255, 0, 0 })
        assertEq(colorOf(panel:getChildById('strong')), { 0, 255, 255 })
        assertEq(colorOf(panel:getChildById('strong'):getFirstChild()), { 0, 255, 255 })
        -- A property named again keeps its last value, cut at a second colon.
        assertEq(panel:getChildById('strong'):getOpacity(), 0.75)
        -- A state in a selector list gives only state blocks: no plain value.
        assertEq(panel:getChildById('marked'):getOpacity(), 1)
        assertEq(main:getOpacity(), 1)
        main:setChecked(true)
        assertEq(main:getOpacity(), 0.5)
    end)
end)

test('the hooks hear scripts, templates, options, attributes and the end of processing', function()
    withPage(function(parent, panel, id)
        -- Only the last script, on the last top-level widget, before any style.
        assertEq(callsStartingWith('script'), { 'script main docs last() <script>last()</script>' })
        assertEq(callsStartingWith('for'), { 'for panel docs item in items 8' })
        assertEq(callsStartingWith('option'), { 'option pick One 1', 'option pick Two 2' })
        local scriptAt, firstFinished
        for i, call in ipairs(calls) do
            if call:find('^script') then scriptAt = i end
            if call:find('^finished') and not firstFinished then firstFinished = i end
        end
        assertTrue(scriptAt < firstFinished)
        assertEq(callsStartingWith('attr picture'), {
            'attr picture *condition-if shown false docs',
            'attr picture image-source icon.png false docs',
            'attr picture text v false docs',
            'attr picture image-width 3 false docs',
        })
        -- An expression reaches Lua as the bound text of its own widget.
        local expression = panel:getChildById('bound'):getFirstChild()
        assertEq(expression:getText(), 'name')
        assertEq(callsStartingWith('attr ' .. expression:getId()), { 'attr ' .. expression:getId() .. ' *text name false docs' })
        assertEq(callsStartingWith('attr main'), {})
        -- Inherited values and the widget they came from.
        assertEq(callsStartingWith('finished first'), { 'finished first color=' .. panel:getHtmlId() })
        assertEq(callsStartingWith('finished strong'), { 'finished strong ' })
        assertEq(callsStartingWith('finished panel'), { 'finished panel ' })
        -- Three radios of one name share the group the first one made.
        local group = 'group' .. groupsMade
        assertEq(callsStartingWith('join'), { 'join ' .. group .. ' r1', 'join ' .. group .. ' r2', 'join ' .. group .. ' r3' })
        assertEq(callsStartingWith('create div'), { 'create div docs panel', 'create div docs main' })
    end)
end)

test('ids count up, an empty file takes none, and destroy takes the widgets and groups', function()
    assertTrue(g_resources.writeFileContents('/modules/docs/empty.html', ''))
    local firstParent, secondParent = newParent(), newParent()
    local first = load(firstParent)
    assertEq(g_html.load('docs', 'empty.html', firstParent), 0)
    local second = load(secondParent)
    assertEq(second, first + 1)
    assertEq(g_html.getRootWidget(second), secondParent:getChildren()[2])
    assertEq(g_html.getRootWidget(second):getId(), 'main')
    local panel = secondParent:getFirstChild()
    local group = groups[#groups]
    g_html.destroy(second)
    assertTrue(panel:isDestroyed())
    assertTrue(group:isDestroyed())
    assertEq(secondParent:getChildCount(), 0)
    assertNil(g_html.getRootWidget(second))
    assertNil(g_html.createWidgetFromHTML('<p></p>', firstParent:getFirstChild(), second))
    g_html.destroy(second)
    assertEq(firstParent:getChildCount(), 2)
    g_html.destroy(first)
    assertEq(firstParent:getChildCount(), 0)
    assertFalse(pcall(g_html.load, 'docs', 'missing.html', firstParent))
    firstParent:destroy()
    secondParent:destroy()
end)

test('a second copy of a page under the same parent takes html ids and stands below the first', function()
    local parent = newParent()
    local first = load(parent)
    local second
    local warnings = {}
    for _, record in ipairs(captureLog(function() second = load(parent) end)) do
        if record.text:find('Duplicate id', 1, true) then warnings[#warnings + 1] = record.text end
    end
    local top = parent:getChildren()
    assertEq(#top, 4)
    assertEq(warnings, {
        "WARNING: [docs] Duplicate id 'panel' detected. Widget id reassigned to '" .. top[3]:getHtmlId() .. "'.",
        "WARNING: [docs] Duplicate id 'main' detected. Widget id reassigned to '" .. top[4]:getHtmlId() .. "'.",
    })
    assertEq({ top[1]:getId(), top[2]:getId() }, { 'panel', 'main' })
    assertTrue(top[3]:getId():find('^html_') ~= nil)
    assertTrue(top[4]:getId():find('^html_') ~= nil)
    assertEq(top[3]:getRect(), { x = 0, y = 80, width = 200, height = 60 })
    g_html.destroy(first)
    g_html.destroy(second)
    parent:destroy()
end)

test('a document without a parent goes under the root widget', function()
    local before = g_ui.getRootWidget():getChildCount()
    local id = load(nil)
    assertEq(g_ui.getRootWidget():getChildCount(), before + 2)
    g_html.destroy(id)
    assertEq(g_ui.getRootWidget():getChildCount(), before)
end)

test('fragments join the document where they are put and inherit from their parent', function()
    withPage(function(parent, panel, id)
        calls = {}
        local added = panel:append('  <p id="late">Late</p>  ')
        settle()
        assertEq(added:getId(), 'late')
        assertEq(panel:getLastChild(), added)
        assertEq(colorOf(added), { 255, 0, 0 })
        assertEq(colorOf(added:getFirstChild()), { 255, 0, 0 })
        assertEq(callsStartingWith('finished late'), { 'finished late color=' .. panel:getHtmlId() })
        assertEq(panel:querySelector('#late'), added)

        local second = panel:insert(2, '<p id="second"></p>')
        assertEq(panel:getChildIndex(second), 2)
        assertEq(panel:querySelector('p:nth-child(2)'), second)
        assertEq(panel:querySelectorAll('p')[1]:getId(), 'first')
        local front = panel:prepend('<p id="front"></p><p id="front2"></p>')
        assertEq(front:getId(), 'front2')
        -- The position is the first new widget's; the next one goes to the end.
        assertEq(panel:getFirstChild():getId(), 'front')
        assertEq(panel:getLastChild(), front)
        -- Only the returned widget's node joins the document.
        assertNil(panel:querySelector('#front'))
        assertEq(panel:querySelector('#front2'), front)

        -- The document's sheets apply to fragments too.
        local box = parent:getChildById('main'):append('<div class="box"></div>')
        settle()
        assertEq(box:getBackgroundColor(), { r = 0, g = 0, b = 255, a = 255 })

        local replaced = panel:html('<p id="only"></p>')
        assertEq(panel:getChildCount(), 1)
        assertEq(panel:getFirstChild(), replaced)
        assertNil(panel:querySelector('#first'))
        assertEq(panel:remove('#only'), 1)
        assertEq(panel:getChildCount(), 0)
    end)
end)

test('widgets outside documents take no fragments and find nothing', function()
    local widget = UIWidget.create()
    assertNil(widget:append('<p></p>'))
    assertNil(widget:insert(1, '<p></p>'))
    assertNil(widget:html('<p></p>'))
    assertEq(widget:getChildCount(), 0)
    assertNil(widget:querySelector('p'))
    assertEq(widget:querySelectorAll('p'), {})
    assertEq(widget:remove('p'), 0)
    local child = UIWidget.create()
    widget:addChild(child)
    local children = widget:getChildren()
    widget:addChild(UIWidget.create())
    assertEq(#children, 1)
end)

test('a global sheet styles documents loaded after it, not before', function()
    assertTrue(g_resources.writeFileContents('/global.css', '#main { background-color: #ff00ff; }'))
    local earlierParent, laterParent = newParent(), newParent()
    local earlier = load(earlierParent)
    g_html.addGlobalStyle('/global.css')
    local later = load(laterParent)
    assertEq(earlierParent:getChildById('main'):getBackgroundColor().r, 0)
    assertEq(laterParent:getChildById('main'):getBackgroundColor(), { r = 255, g = 0, b = 255, a = 255 })
    g_html.destroy(earlier)
    g_html.destroy(later)
    earlierParent:destroy()
    laterParent:destroy()
end)
