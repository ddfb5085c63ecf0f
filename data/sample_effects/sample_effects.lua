-- A fountain of sparks in a dark box, the client's name as a QR code and a
-- graph of the frame rate over the last minute, one value a second.

local STYLES = "/sample_effects/effects.kzui"
local PARTICLES = "/sample_effects/sparks"

local widgets = {}
local fountain
local sampler
local sample

local function add(class, style)
  local widget = class.create()
  g_ui.getRootWidget():addChild(widget)
  widget:setStyle(style)
  widgets[#widgets + 1] = widget
  return widget
end

function init()
  if not g_particles.importParticle(PARTICLES) or not g_ui.importStyle(STYLES, false) then
    return
  end
  fountain = add(UIParticles, "EffectsFountain")
  fountain:setEffect("sparks")
  add(UIQrCode, "EffectsCode")

  for _, style in ipairs({ "EffectsFountainLabel", "EffectsCodeLabel", "EffectsGraphLabel" }) do
    add(UIWidget, style)
  end
  local graph = add(UIGraph, "EffectsGraph")
  graph:createGraph()
  graph:setLineColor(1, "#60d0ff")
  graph:setLineWidth(1, 2)
  -- The dispatcher holds its callbacks weakly: the module keeps this one.
  sample = function() graph:addValue(1, g_app.getFps()) end
  sampler = g_dispatcher.cycleEvent(sample, 1000)
  g_logger.info("effects: sparks, a QR code and the frame-rate graph")
end

function terminate()
  if sampler then
    sampler:cancel()
    sampler = nil
  end
  sample = nil
  -- The running effect leaves the particle manager with the widget.
  if fountain then
    fountain:clearEffects()
    fountain = nil
  end
  for _, widget in ipairs(widgets) do
    widget:destroy()
  end
  widgets = {}
end
