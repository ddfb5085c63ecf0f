-- Records the sample world's session and plays it back. A live session
-- (scripts/run-world) writes records/sample_world.record in the work
-- directory; a later run started with --world-replay and no world named
-- (`scripts/run --world-replay`) replays that record in place of a
-- connection, so the map fills as it did in the live session, and tells
-- what the map holds once the replay has described it.

-- The record the live session writes, read by loginWorld's recorder and
-- by the replay.
SAMPLE_RECORD = "sample_world.record"

local function onReplayStart()
  g_logger.info("sample_world: replaying the recorded session as " .. g_game.getCharacterName())
  showMap()
end

local function onReplayMap()
  g_logger.info("sample_world: the replayed map holds " .. mapSummary())
end

local function onReplayEnd()
  g_logger.info("sample_world: the replay has ended")
  hideMap()
end

function initReplay()
  if not g_app.getStartupOptions():find("--world-replay", 1, true) or namedWorld() then
    return
  end
  g_game.onGameStart = onReplayStart
  g_game.onMapDescription = onReplayMap
  g_game.onGameEnd = onReplayEnd
  -- The game's fonts, before the replay makes the player (sample_world.lua).
  g_gameConfig.loadFonts()
  local ok, message = pcall(g_game.playRecord, SAMPLE_RECORD)
  if not ok then
    g_logger.warning("sample_world: no session to replay (" .. tostring(message) ..
                     "): scripts/run-world records one")
    terminateReplay()
  end
end

function terminateReplay()
  if g_game.onGameStart == onReplayStart then
    g_game.onGameStart = nil
    g_game.onMapDescription = nil
    g_game.onGameEnd = nil
  end
end
