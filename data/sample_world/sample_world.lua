-- Logs in to the sample world that scripts/run-world starts (kvn-game-server
-- playing world.txt of this folder) and tells what the map holds once the
-- server has described it. scripts/run-world names the server with the
-- start options --world-port=PORT, --world-rsa-modulus=M and
-- --world-rsa-exponent=E (the key the server prints); without them the
-- module does nothing. It runs after sample_things, which loads the
-- synthetic thing types the world is made of.

-- The login features of the world's script: checksums, account names and
-- the RSA block.
local LOGIN_FEATURES = {1, 2, 63}

local function option(name)
  return g_app.getStartupOptions():match("%-%-" .. name .. "=(%S+)")
end

-- What the map holds: its tiles, their things and the central position;
-- replay.lua tells it of the replayed map too.
function mapSummary()
  local tiles, things = 0, 0
  for _, tile in ipairs(g_map.getTiles(-1)) do
    tiles = tiles + 1
    things = things + #tile:getThings()
  end
  local centre = g_map.getCentralPosition()
  return string.format("%d tiles with %d things around %d,%d,%d", tiles, things, centre.x, centre.y, centre.z)
end

-- The map widget: 15 x 11 tiles of 32 pixels in a 482 x 354 widget at
-- (8, 8) (the map itself at (9, 9), 480 x 352), following the player; the
-- wheel zooms; it draws the world's and the creatures' lights. The client
-- draws the map through it by its id. While it shows, the arrow keys walk
-- the player, and so do the keypad's with Num Lock off, its corners
-- diagonally: the root widget takes the keys no focused widget (such as a
-- text field) takes.
local MAP_RECT = {x = 8, y = 8, width = 482, height = 354}
local WHEEL_UP = 1
local map

-- The directions by the key codes that onKeyPress receives (the arrows,
-- then the keypad's 1 to 9), and the step of each direction.
local NORTH, EAST, SOUTH, WEST, NORTH_EAST, SOUTH_EAST, SOUTH_WEST, NORTH_WEST = 0, 1, 2, 3, 4, 5, 6, 7
local WALK_KEYS = {
  [14] = NORTH, [15] = SOUTH, [16] = WEST, [17] = EAST,
  [142] = SOUTH_WEST, [143] = SOUTH, [144] = SOUTH_EAST, [145] = WEST,
  [147] = EAST, [148] = NORTH_WEST, [149] = NORTH, [150] = NORTH_EAST,
}
local STEPS = {
  [NORTH] = {0, -1}, [EAST] = {1, 0}, [SOUTH] = {0, 1}, [WEST] = {-1, 0},
  [NORTH_EAST] = {1, -1}, [SOUTH_EAST] = {1, 1}, [SOUTH_WEST] = {-1, 1}, [NORTH_WEST] = {-1, -1},
}

-- A step onto a walkable tile is shown at once, ahead of the server, which
-- confirms it; any other is only asked for, and the server refuses it.
local function walk(direction)
  local player = g_game.getLocalPlayer()
  if not player or not player:canWalk() then return end
  local from, step = player:getPosition(), STEPS[direction]
  local tile = g_map.getTile({x = from.x + step[1], y = from.y + step[2], z = from.z})
  if tile and tile:isWalkable() then player:preWalk(direction) end
  g_game.walk(direction)
end

local function onWalkKey(self, key)
  local direction = WALK_KEYS[key]
  if not direction then return false end
  walk(direction)
  return true
end

local function onCancelWalk()
  g_logger.info("sample_world: the server refused the step")
end

-- A left click on the map (pressed and let go on the same tile) walks the
-- player there by himself: the client searches the path and the server
-- walks it a step at a time. A tile no path reaches (a wall, the void past
-- it, the player's own) gives no step; the failed search is logged.
local LEFT_BUTTON = 1
local pressedPosition
local clickedPosition

local function samePosition(a, b)
  return a ~= nil and b ~= nil and a.x == b.x and a.y == b.y and a.z == b.z
end

local function onMapPress(self, mousePos, button)
  if button == LEFT_BUTTON then pressedPosition = self:getPosition(mousePos) end
  return false
end

local function onMapRelease(self, mousePos, button)
  if button ~= LEFT_BUTTON then return false end
  local pressed = pressedPosition
  pressedPosition = nil
  local position = self:getPosition(mousePos)
  local player = g_game.getLocalPlayer()
  if not player or not samePosition(position, pressed) then return false end
  clickedPosition = position
  player:autoWalk(position)
  return true
end

local function onAutoWalkFail(self, status)
  local to = clickedPosition or {x = 0, y = 0, z = 0}
  g_logger.info(string.format("sample_world: there is no way to %d,%d,%d (path search result %d)", to.x, to.y, to.z, status))
end

function showMap()
  if map then return end
  map = UIMap.create()
  map:setId("gameMapPanel")
  g_ui.getRootWidget():addChild(map)
  map:setRect(MAP_RECT)
  map:setDrawLights(true)
  -- Over a monster, a person or the ground the pointer takes this module's cursors.
  map:setCursorAnimations(true)
  map:followCreature(g_game.getLocalPlayer())
  map.onMouseWheel = function(self, mousePos, direction)
    if direction == WHEEL_UP then self:zoomIn() else self:zoomOut() end
    return true
  end
  map.onMousePress = onMapPress
  map.onMouseRelease = onMapRelease
  g_ui.getRootWidget().onKeyPress = onWalkKey
end

function hideMap()
  if not map then return end
  local root = g_ui.getRootWidget()
  if root.onKeyPress == onWalkKey then root.onKeyPress = nil end
  pressedPosition = nil
  map:destroy()
  map = nil
end

-- What the map widget shows.
function mapViewSummary()
  if not map then return "no map" end
  local size, camera = map:getVisibleDimension(), map:getCameraPosition()
  return string.format("%d x %d tiles around %d,%d,%d", size.width, size.height, camera.x, camera.y, camera.z)
end

local function onGameStart()
  g_logger.info("sample_world: in the game as " .. g_game.getCharacterName())
  local player = g_game.getLocalPlayer()
  player.onCancelWalk = onCancelWalk
  player.onAutoWalkFail = onAutoWalkFail
  showMap()
end

local function onMapDescription()
  g_logger.info("sample_world: the map holds " .. mapSummary())
  g_logger.info("sample_world: the map widget shows " .. mapViewSummary())
end

local function onGameEnd()
  hideMap()
end

-- A world that cannot be reached or refuses the login says why: else the
-- map would never show, with no word of the reason.
local function onConnectionError(message)
  g_logger.warning("sample_world: the connection to the world failed: " .. message)
end

local function onLoginError(message)
  g_logger.warning("sample_world: the world refused the login: " .. message)
end

-- The world the start options name: its port and RSA key, or nil when
-- any of the three is missing; replay.lua replays only without one.
function namedWorld()
  local port = tonumber(option("world%-port") or "")
  local modulus, exponent = option("world%-rsa%-modulus"), option("world%-rsa%-exponent")
  if not port or not modulus or not exponent then
    return nil
  end
  return port, modulus, exponent
end

function init()
  local port, modulus, exponent = namedWorld()
  if not port then
    g_logger.info("sample_world: no world named (scripts/run-world starts one)")
    return
  end
  for _, feature in ipairs(LOGIN_FEATURES) do g_game.enableFeature(feature) end
  g_crypt.rsaSetPublicKey(modulus, exponent)
  g_mouse.loadCursors("/sample_world/cursors")
  g_game.onGameStart = onGameStart
  g_game.onMapDescription = onMapDescription
  g_game.onGameEnd = onGameEnd
  g_game.onConnectionError = onConnectionError
  g_game.onLoginError = onLoginError
  -- The fonts of the names, the numbers and the speech over the map
  -- (setup.kzml), loaded before the login makes the player, whose name
  -- takes the font there is then.
  g_gameConfig.loadFonts()
  g_game.loginWorld("sample", "sample", "Sample", "127.0.0.1", port, "Bob", "", "", SAMPLE_RECORD)
end

function terminate()
  if g_game.onGameStart == onGameStart then
    g_game.onGameStart = nil
    g_game.onMapDescription = nil
    g_game.onGameEnd = nil
  end
  if g_game.onConnectionError == onConnectionError then
    g_game.onConnectionError = nil
    g_game.onLoginError = nil
  end
  hideMap()
end
