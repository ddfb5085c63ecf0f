-- The minimap beside the map while in the sample world: it follows the
-- local player, zooms with its two buttons and keeps a marker centred on
-- the player's tile (a position anchor of the minimap); a label with the
-- name of the field's monster is attached to it on the map once it
-- appears, and the module tells where the monster stands as it walks.

-- The monster world.txt walks across the field.
local MONSTER_ID = 0x40000005

-- The monster is held here so its label stays attached while it walks.
local panel, minimap, marker, nameLabel, monster, monsterPlace, follower, followEvent

-- The map destroys the widgets attached to its creatures when it clears.
local function forgetMonster()
  if nameLabel and not nameLabel:isDestroyed() then
    nameLabel:destroy()
  end
  nameLabel, monster, monsterPlace = nil, nil, nil
end

local function followMonster()
  -- A game that ended took the monster and its label with the map: the
  -- next game's monster is labelled anew.
  if monster and (nameLabel:isDestroyed() or not g_map.getCreatureById(MONSTER_ID)) then
    forgetMonster()
  end
  if not monster then
    monster = g_map.getCreatureById(MONSTER_ID)
    if not monster then
      return
    end
    nameLabel = g_ui.createWidget("AttachedNameLabel", g_ui.getRootWidget())
    nameLabel:setText(monster:getName())
    monster:attachWidget(nameLabel)
  end
  local position = monster:getPosition()
  local place = position and string.format("%d,%d,%d", position.x, position.y, position.z)
  if place and place ~= monsterPlace then
    monsterPlace = place
    g_logger.info("sample_world: the monster " .. monster:getName() .. " stands at " .. place)
  end
end

-- The dispatcher holds its callbacks weakly: the module keeps this one.
local function follow()
  local player = g_game.getLocalPlayer()
  local position = player and player:getPosition()
  -- Out of the game the picture would be the last game's: it goes with it.
  if not position then
    panel:setVisible(false)
    return
  end
  panel:setVisible(true)
  followMonster()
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
  forgetMonster()
  if panel then
    panel:destroy()
    panel, minimap, marker = nil, nil, nil
  end
end
