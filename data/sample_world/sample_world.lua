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

local function onGameStart()
  g_logger.info("sample_world: in the game as " .. g_game.getCharacterName())
end

local function onMapDescription()
  g_logger.info("sample_world: the map holds " .. mapSummary())
end

function init()
  local port = tonumber(option("world%-port") or "")
  local modulus, exponent = option("world%-rsa%-modulus"), option("world%-rsa%-exponent")
  if not port or not modulus or not exponent then
    g_logger.info("sample_world: no world named (scripts/run-world starts one)")
    return
  end
  for _, feature in ipairs(LOGIN_FEATURES) do g_game.enableFeature(feature) end
  g_crypt.rsaSetPublicKey(modulus, exponent)
  g_game.onGameStart = onGameStart
  g_game.onMapDescription = onMapDescription
  g_game.loginWorld("sample", "sample", "Sample", "127.0.0.1", port, "Bob", "", "", SAMPLE_RECORD)
end

function terminate()
  g_game.onGameStart = nil
  g_game.onMapDescription = nil
end
