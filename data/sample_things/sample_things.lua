-- Loads the synthetic asset set that the build writes into this folder (a
-- definition file and a sprite file of client version 1098, made by the
-- tool kvn-asset-gen) and says how many thing types and sprites it holds.

local ASSETS = "/sample_things/things"
-- The version the set is made for, with the features its files are laid
-- out for: 32-bit sprite ids, animators and frame groups.
local VERSION = 1098
local FEATURES = {18, 59, 71}

local function count(category)
  local types = 0
  for _, thingType in ipairs(g_things.getThingTypes(category)) do
    if thingType:getId() ~= 0 then types = types + 1 end
  end
  return types
end

function init()
  g_game.setClientVersion(VERSION)
  for _, feature in ipairs(FEATURES) do g_game.enableFeature(feature) end
  if not g_things.loadDat(ASSETS) or not g_sprites.loadSpr(ASSETS) then
    g_logger.warning("sample_things: no synthetic assets in /sample_things (the build writes them)")
    return
  end
  g_logger.info(string.format("sample_things: %d items, %d creatures, %d effects, %d missiles, %d sprites",
                              count(0), count(1), count(2), count(3), g_sprites.getSpritesCount()))
end
