-- A frame drawn from a nine-patch picture, holding an icon, an animated
-- spinner and a strip that the frame clips; the pointer over the window
-- takes the gallery's own cursor. It is the window's default cursor rather
-- than a pushed one, since a pushed cursor would hold over the map too,
-- where the world module's cursors show what lies under the pointer.

local STYLES = "/sample_gallery/gallery.kzui"
local CURSORS = "/sample_gallery/cursors"

local frame
local label

local function add(parent, style)
  local widget = UIWidget.create()
  parent:addChild(widget)
  widget:setStyle(style)
  return widget
end

function init()
  -- This sample has no device or system variants of its styles.
  if not g_ui.importStyle(STYLES, false) then
    return
  end
  frame = add(g_ui.getRootWidget(), "GalleryFrame")
  add(frame, "GalleryIcon")
  add(frame, "GallerySpinner")
  add(frame, "GalleryStrip")
  label = add(g_ui.getRootWidget(), "GalleryLabel")

  g_mouse.loadCursors(CURSORS)
  g_logger.info("gallery: a framed icon, a spinner and the gallery cursor")
end

function terminate()
  if label then
    label:destroy()
    label = nil
  end
  if frame then
    frame:destroy()
    frame = nil
  end
end
