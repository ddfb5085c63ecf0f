-- UIMinimap from Lua: zoom and its limits, the camera and its events,
-- floors, the coordinate methods and the anchors before the first draw.

local function rect(x, y, w, h) return { x = x, y = y, width = w, height = h } end

local function minimapWithEvents()
    local minimap = UIMinimap.create()
    minimap:setRect(rect(0, 0, 100, 100))
    local events = {}
    minimap.onZoomChange = function(self, zoom, old) events[#events + 1] = { 'zoom', zoom, old } end
    minimap.onCameraPositionChange = function(self, p, old) events[#events + 1] = { 'camera', p, old } end
    return minimap, events
end

test('zoom moves within its limits and gives the power-of-two scale', function()
    local minimap, events = minimapWithEvents()
    assertEq({ minimap:getZoom(), minimap:getMinZoom(), minimap:getMaxZoom(), minimap:getScale() }, { 0, -5, 5, 1 })
    assertTrue(minimap:setZoom(0))
    assertEq(#events, 0, 'the current zoom raises nothing')
    assertTrue(minimap:setZoom(3))
    assertEq(minimap:getScale(), 8)
    assertTrue(minimap:setZoom(-2))
    assertEq(minimap:getScale(), 0.25)
    assertEq(events, { { 'zoom', 3, 0 }, { 'zoom', -2, 3 } })
    minimap:setZoom(5)
    assertFalse(minimap:zoomIn())
    minimap:setZoom(-5)
    assertFalse(minimap:zoomOut())
    minimap:setMixZoom(-1)
    minimap:setMaxZoom(1)
    assertEq({ minimap:getZoom(), minimap:getMinZoom(), minimap:getMaxZoom() }, { -5, -1, 1 })
    assertFalse(minimap:setZoom(2))
end)

test('the camera raises its change with the new position first', function()
    local minimap, events = minimapWithEvents()
    assertNil(minimap:getCameraPosition())
    minimap:setCameraPosition({ x = 100, y = 200, z = 7 })
    minimap:setCameraPosition({ x = 100, y = 200, z = 7 })
    assertTrue(minimap:floorUp())
    assertEq(events, { { 'camera', { x = 100, y = 200, z = 7 } },
                       { 'camera', { x = 100, y = 200, z = 6 }, { x = 100, y = 200, z = 7 } } })
    minimap:setCameraPosition({ x = 100, y = 200, z = 0 })
    assertFalse(minimap:floorUp())
    assertEq(minimap:getCameraPosition(), { x = 100, y = 200, z = 0 })
    assertTrue(minimap:floorDown())
end)

test('the coordinate methods use the padding rect round the camera', function()
    local minimap = UIMinimap.create()
    minimap:setRect(rect(0, 0, 100, 100))
    minimap:setCameraPosition({ x = 1000, y = 1000, z = 7 })
    minimap:setZoom(2)
    local point = minimap:getTilePoint({ x = 1001, y = 1000, z = 7 })
    assertEq(minimap:getTilePosition(point), { x = 1001, y = 1000, z = 7 })
    assertEq(minimap:getTileRect({ x = 1001, y = 1000, z = 7 }).width, 128, 'a sprite at the scale')
    assertEq(minimap:getTilePoint({ x = 1001, y = 1000, z = 6 }), { x = -1, y = -1 })
    assertEq(minimap:getTileRect({ x = 1001, y = 1000, z = 6 }), rect(0, 0, 0, 0))
end)

test('anchors to positions wait for the first draw', function()
    local minimap = UIMinimap.create()
    local marker = UIWidget.create()
    minimap:anchorPosition(marker, 3, { x = 1, y = 1, z = 7 }, 3) -- left to left
    minimap:fillPosition(marker, { x = 1, y = 1, z = 7 })
    minimap:centerInPosition(marker, { x = 1, y = 1, z = 7 })
    assertNil(minimap:getLayout())
end)

test('"zoom" in a style obeys the limits in force before it', function()
    g_ui.clearStyles()
    local parent = UIWidget.create()
    local early = g_ui.loadUIFromString('UIMinimap\n  zoom: 7\n  max-zoom: 8\n', parent)
    assertEq({ early:getZoom(), early:getMaxZoom() }, { 0, 8 })
    local late = g_ui.loadUIFromString('UIMinimap\n  max-zoom: 8\n  zoom: 7\n', parent)
    assertEq(late:getZoom(), 7)
end)
