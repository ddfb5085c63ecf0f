-- Plays a short chime on the effects channel once the client runs. There is
-- no window with a button to play it from yet, so it plays at the start;
-- without an audio device the client stays silent and says so.

local CHIME = "/sample_sound/chime.ogg"
local CHANNEL = 1

function init()
  if not g_sounds.isAudioEnabled() then
    g_logger.info("no audio: the chime stays silent")
    return
  end
  -- Small enough to be kept whole: it plays at once, from memory.
  g_sounds.preload(CHIME)
  if g_sounds.getChannel(CHANNEL):play(CHIME, 0, 0.8, 1) then
    g_logger.info("chime: " .. CHIME)
  end
end

function terminate()
  g_sounds.getChannel(CHANNEL):stop(0)
end
