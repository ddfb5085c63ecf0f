-- A title in a TrueType font with an outline, and a note that wraps to its
-- widget with a run in colour.

local STYLES = "/sample_text/text.kzui"

local widgets = {}

local function add(style)
  local widget = UIWidget.create()
  g_ui.getRootWidget():addChild(widget)
  widget:setStyle(style)
  table.insert(widgets, widget)
  return widget
end

function init()
  if not g_ui.importStyle(STYLES, false) then
    return
  end
  add("SampleTextLabel")
  add("SampleTextTitle")
  local note = add("SampleTextNote")
  note:setColoredText("Text wraps inside its widget at spaces; {this part is coloured, #ffd040}, the rest is not.")
  g_logger.info("text: an outlined title and a wrapped note in colour")
end

function terminate()
  for _, widget in ipairs(widgets) do
    widget:destroy()
  end
  widgets = {}
end
