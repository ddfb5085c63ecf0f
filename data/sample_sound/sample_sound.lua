-- Keeps the chime that the sample window's first button plays on sound
-- channel 1, preloaded so that a click plays it at once from memory; without
-- an audio device the client stays silent and says so.

local CHIME = "/sample_sound/chime.ogg"
local CHANNEL = 1

function init()
  if not g_sounds.isAudioEnabled() then
    g_logger.info("no audio: the chime stays silent")
    return
  end
  -- Small enough to be kept whole.
  g_sounds.preload(CHIME)
end

function terminate()
  g_sounds.getChannel(CHANNEL):stop(0)
end
