-- The minimap beside the map while in the sample world: it follows the
-- local player, zooms with its two buttons and keeps a marker centred on
-- the player's tile (a position anchor of the minimap); a label with the
-- player's name is attached to the player on the map.

local panel, minimap, marker, nameLabel, follower, followEvent

-- The dispatcher holds its callbacks weakly: the module keeps this one.
local function follow()
  local player = g_game.getLocalPlayer()
  local position = player and player:getPosition()
  if not position then
    return
  end
  panel:setVisible(true)
  if not nameLabel then
    nameLabel = g_ui.createWidget("AttachedNameLabel", g_ui.getRootWidget())
    nameLabel:setText(player:getName())
    player:attachWidget(nameLabel)
  end
  minimap:setCameraPosition(position)
  minimap:centerInPosition(marker, position)
end

function initMinimap()
  panel = g_ui.displayUI("/sample_world/minimap")
  minimap = panel:getChildById("sampleMinimap")
  marker = minimap:getChildById("playerMarker")
  panel:getChildById("zoomIn").onClick = function() return minimap:zoomIn() end
  panel:getChildById("zoomOut").onClick = function() return minimap:zoomOut() end
  follower = follow
  followEvent = g_dispatcher.cycleEvent(follower, 100)
end

function terminateMinimap()
  if followEvent then
    followEvent:cancel()
    followEvent = nil
  end
  follower = nil
  if nameLabel then
    nameLabel:destroy()
    nameLabel = nil
  end
  if panel then
    panel:destroy()
    panel, minimap, marker = nil, nil, nil
  end
end
