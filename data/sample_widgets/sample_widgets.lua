-- The game's widgets over the synthetic assets that sample_things loads: a
-- stackable item counting 1, 100, 1005 and 12345 (shown 1, 100, 1,005 and
-- 12K; a stack of one shows no number), a sprite, the outfit with two
-- buttons that turn it, a button that starts a 2.5 s cooldown, an effect and
-- a missile. Offline: nothing here needs a server.

local STYLES = "/sample_widgets/widgets.kzui"
local ITEM = 102    -- red, stackable
local OUTFIT = 1    -- two layers, four directions
local EFFECT = 1
local MISSILE = 1
local SPRITE = 1
local COOLDOWN = 2500

local widgets = {}
local panel
local creature
-- The widgets hold their Lua fields weakly: the module keeps the handlers.
local handlers = {}

local function add(class, style, x, y)
  local widget = class.create()
  panel:addChild(widget)
  widget:setStyle(style)
  widget:setPosition({ x = panel:getX() + x, y = panel:getY() + y })
  widgets[#widgets + 1] = widget
  return widget
end

local function turn(by)
  creature:setDirection((creature:getDirection() + by) % 4)
end

function init()
  if not g_ui.importStyle(STYLES, false) then
    return
  end
  if not g_things.isDatLoaded() or not g_sprites.isLoaded() then
    g_logger.warning("sample_widgets: the synthetic assets are not loaded")
    return
  end
  panel = UIWidget.create()
  g_ui.getRootWidget():addChild(panel)
  panel:setStyle("WidgetsPanel")
  local label = UIWidget.create()
  g_ui.getRootWidget():addChild(label)
  label:setStyle("WidgetsLabel")
  widgets[#widgets + 1] = label

  for i, count in ipairs({ 1, 100, 1005, 12345 }) do
    local item = add(UIItem, "WidgetsSlot", 4 + (i - 1) * 39, 4)
    item:setItemId(ITEM)
    item:setItemCount(count)
  end
  local sprite = add(UISprite, "WidgetsSlot", 160, 4)
  sprite:setSpriteId(SPRITE)

  local left = add(UIWidget, "WidgetsButton", 4, 44)
  left:setText("<")
  creature = add(UICreature, "WidgetsSlot", 22, 44)
  -- The outfit's four template colours take a red, a green, a blue and a
  -- yellow of the outfit palette.
  creature:setOutfit({ type = OUTFIT, head = 94, body = 82, legs = 87, feet = 79 })
  local right = add(UIWidget, "WidgetsButton", 60, 44)
  right:setText(">")
  handlers.left = function() turn(3) end
  handlers.right = function() turn(1) end
  left.onClick = handlers.left
  right.onClick = handlers.right

  local cooldown = add(UIProgressRect, "WidgetsSlot", 82, 44)
  cooldown:setText("go")
  cooldown:setColor("#e0e8f0")
  cooldown:setBackgroundColor("#000000a0")
  cooldown:setPercent(100)
  handlers.cooldown = function()
    if cooldown:getPercent() >= 100 then
      cooldown:setDuration(COOLDOWN)
      cooldown:start()
    end
  end
  handlers.finish = function() cooldown:setText("go") end
  cooldown.onClick = handlers.cooldown
  cooldown.onProgressFinish = handlers.finish

  local effect = add(UIEffect, "WidgetsSlot", 121, 44)
  effect:setEffectId(EFFECT)
  local missile = add(UIMissile, "WidgetsSlot", 160, 44)
  missile:setMissileId(MISSILE)
  missile:setDirection(1)
  g_logger.info("sample_widgets: items counting 1, 100, 1005, 12345, an outfit to turn, a cooldown, an effect, a missile and a sprite")
end

function terminate()
  for _, widget in ipairs(widgets) do
    widget:destroy()
  end
  widgets = {}
  if panel then
    panel:destroy()
    panel = nil
  end
  creature = nil
  handlers = {}
end
