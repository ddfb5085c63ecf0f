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
-- draws the map through it by its id.
local MAP_RECT = {x = 8, y = 8, width = 482, height = 354}
local WHEEL_UP = 1
local map

function showMap()
  if map then return end
  map = UIMap.create()
  map:setId("gameMapPanel")
  g_ui.getRootWidget():addChild(map)
  map:setRect(MAP_RECT)
  map:setDrawLights(true)
  map:followCreature(g_game.getLocalPlayer())
  map.onMouseWheel = function(self, mousePos, direction)
    if direction == WHEEL_UP then self:zoomIn() else self:zoomOut() end
    return true
  end
end

function hideMap()
  if not map then return end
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
  showMap()
end

local function onMapDescription()
  g_logger.info("sample_world: the map holds " .. mapSummary())
  g_logger.info("sample_world: the map widget shows " .. mapViewSummary())
end

local function onGameEnd()
  hideMap()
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
  g_game.onGameStart = onGameStart
  g_game.onMapDescription = onMapDescription
  g_game.onGameEnd = onGameEnd
  g_game.loginWorld("sample", "sample", "Sample", "127.0.0.1", port, "Bob", "", "", SAMPLE_RECORD)
end

function terminate()
  if g_game.onGameStart == onGameStart then
    g_game.onGameStart = nil
    g_game.onMapDescription = nil
    g_game.onGameEnd = nil
  end
  hideMap()
end
