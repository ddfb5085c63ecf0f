-- A window of three buttons in a vertical box: the first plays the chime of
-- the sample_sound module on sound channel 1, the second counts its clicks,
-- the third closes the client. The window is dragged by its title bar (or
-- its background between the buttons).

local CHIME = "/sample_sound/chime.ogg"
local CHANNEL = 1

local window
local clicks = 0

local function playChime()
  if not g_sounds.isAudioEnabled() then
    g_logger.info("chime button: no audio")
    return
  end
  if g_sounds.getChannel(CHANNEL):play(CHIME, 0, 0.8, 1) then
    g_logger.info("chime: " .. CHIME)
  end
end

-- Dragging moves the window by the pointer's movement, and from then on the
-- window stays where it was dropped instead of at the bottom. Pressed or
-- dragged, it comes to the front of the other modules' widgets, so what it
-- covers takes no clicks meant for it.
local function makeDraggable(widget)
  widget.onMousePress = function(self)
    self:raise()
    return false
  end
  widget.onDragEnter = function(self)
    self:raise()
    self:breakAnchors()
    return true
  end
  widget.onDragMove = function(self, mousePos, mouseMoved)
    self:setPosition({ x = self:getX() + mouseMoved.x, y = self:getY() + mouseMoved.y })
    return true
  end
  widget.onDragLeave = function() return true end
end

function init()
  window = g_ui.displayUI("/sample_window/sample_window")
  if not window then
    return
  end
  makeDraggable(window)
  -- Where the buttons are, each time the layout places them.
  for _, button in ipairs(window:getChildren()) do
    button.onGeometryChange = function(self, rect)
      g_logger.info(string.format("%s at %d %d %d %d", self:getId(), rect.x, rect.y, rect.width, rect.height))
    end
  end

  window.chimeButton.onClick = function()
    playChime()
    return true
  end
  window.countButton.onClick = function()
    clicks = clicks + 1
    g_logger.info(string.format("count button: %d click%s", clicks, clicks == 1 and "" or "s"))
    return true
  end
  window.closeButton.onClick = function()
    g_logger.info("close button: closing")
    g_app.exit()
    return true
  end
end

function terminate()
  if window then
    window:destroy()
    window = nil
  end
end
