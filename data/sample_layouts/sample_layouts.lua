-- A strip of layouts along the top of the client: a grid of coloured cells,
-- boxes placed by anchors, a swatch that the keys recolour when the focus
-- chain brings them to it (click it, then press 1 or 2; "g" grabs the
-- keyboard for it until Escape), and a picture drawn through a shader of
-- this module. The window takes this module's icon.

local UI = "/sample_layouts/sample_layouts"
local ICON = "/sample_layouts/icon.png"
local SHADER = "layouts_invert"
local SHADER_FILE = "invert"

-- The key codes that onKeyDown receives.
local KEY_ESCAPE = 1
local KEY_1 = 49
local KEY_2 = 50
local KEY_G = 71
local SWATCH_COLOURS = { [KEY_1] = "#c03030", [KEY_2] = "#3050c0" }

local strip
local shaderWait
local shaderTries = 0

local function onSwatchKey(swatch, key)
  local colour = SWATCH_COLOURS[key]
  if colour then
    swatch:setBackgroundColor(colour)
    g_logger.info("key swatch: " .. colour)
    return true
  end
  if key == KEY_G and not swatch:isOn() then
    swatch:grabKeyboard()
    swatch:setOn(true)
    g_logger.info("key swatch: the keyboard is grabbed")
    return true
  end
  if key == KEY_ESCAPE and swatch:isOn() then
    swatch:ungrabKeyboard()
    swatch:setOn(false)
    g_logger.info("key swatch: the keyboard is released")
    return true
  end
  return false
end

-- The main thread builds the program; the picture takes it once it is
-- there. The dispatcher holds its callbacks weakly: this function stays
-- reachable through init.
local function applyShaderWhenBuilt()
  shaderWait = nil
  if not strip then
    return
  end
  if g_shaders.getShader(SHADER) then
    strip.shadedPicture:setShader(SHADER)
    g_logger.info("layouts: the picture is drawn through " .. SHADER_FILE .. ".frag")
  elseif shaderTries > 0 then
    shaderTries = shaderTries - 1
    shaderWait = g_dispatcher.scheduleEvent(applyShaderWhenBuilt, 50)
  else
    g_logger.error("layouts: the shader " .. SHADER .. " was not built")
  end
end

function init()
  strip = g_ui.displayUI(UI)
  if not strip then
    return
  end
  strip.keySwatch.onKeyDown = onSwatchKey
  g_shaders.createFragmentShader(SHADER, SHADER_FILE)
  shaderTries = 40
  applyShaderWhenBuilt()
  g_window.setIcon(ICON)
  g_logger.info("layouts: a grid, anchored boxes, a key swatch and a shaded picture")
end

function terminate()
  if shaderWait then
    shaderWait:cancel()
    shaderWait = nil
  end
  if strip then
    strip.keySwatch:ungrabKeyboard()
    strip:destroy()
    strip = nil
  end
end
