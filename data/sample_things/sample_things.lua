-- Loads the synthetic asset sets that the build writes (made by the tool
-- kvn-asset-gen): first the appearance catalogue's folder of version 1340
-- in /data/things/1340/, whose thing types and races it counts, then the
-- legacy set of version 1098 in this folder (a definition file and a
-- sprite file), which the client keeps, and says how many thing types and
-- sprites it holds.

local CATALOGUE = "/data/things/1340/"
local CATALOGUE_VERSION = 1340
local ASSETS = "/sample_things/things"
-- The version the legacy set is made for, with the features its files are
-- laid out for: 32-bit sprite ids, animators and frame groups.
local VERSION = 1098
local FEATURES = {18, 59, 71}

local function count(category)
  local types = 0
  for _, thingType in ipairs(g_things.getThingTypes(category)) do
    if thingType:getId() ~= 0 then types = types + 1 end
  end
  return types
end

local function useVersion(version)
  g_game.setClientVersion(version)
  g_game.setProtocolVersion(version)
end

local function loadCatalogue()
  useVersion(CATALOGUE_VERSION)
  if not g_things.loadAppearances(CATALOGUE) or not g_things.loadStaticData(CATALOGUE) then
    g_logger.warning("sample_things: no appearance catalogue in " .. CATALOGUE .. " (the build writes it)")
    return
  end
  g_logger.info(string.format("sample_things: catalogue %d: %d items, %d creatures, %d effects, %d missiles, %d races",
                              CATALOGUE_VERSION, count(0), count(1), count(2), count(3), #g_things.getRacesByName("")))
end

function init()
  loadCatalogue()
  useVersion(VERSION)
  for _, feature in ipairs(FEATURES) do g_game.enableFeature(feature) end
  if not g_things.loadDat(ASSETS) or not g_sprites.loadSpr(ASSETS) then
    g_logger.warning("sample_things: no synthetic assets in /sample_things (the build writes them)")
    return
  end
  g_logger.info(string.format("sample_things: %d items, %d creatures, %d effects, %d missiles, %d sprites",
                              count(0), count(1), count(2), count(3), g_sprites.getSpritesCount()))
end
