-- What creatures say in the sample world, shown in a bubble over where they
-- stand (the game's console would show it too; the sample has none). Words
-- of the same speaker in the same mode at one place join its bubble.

local function onTalk(name, level, mode, text, channelId, position)
  if not position then
    return
  end
  local bubble = StaticText.create()
  if bubble:addMessage(name, mode, text) then
    g_map.addStaticText(bubble, position)
  end
end

function initSpeech()
  g_game.onTalk = onTalk
end

function terminateSpeech()
  if g_game.onTalk == onTalk then
    g_game.onTalk = nil
  end
end
