-- A page described in HTML and CSS: g_html builds it from the documents of
-- /modules/sample_page (where it reads a module's pages) into a holder
-- beside the text sample. A card shows a title and swatches, the last one
-- a fragment the module appends; a panel left of it shows a flex row, a
-- small table and a box placed by its offsets; a last panel under them a
-- row that wraps and a row whose items shrink.

local FONT = "/sample_text/DejaVuSans.ttf"
-- Anchor edges as the widgets number them.
local ANCHOR_BOTTOM = 2
local ANCHOR_HORIZONTAL_CENTER = 6

-- Elements and texts without a style of their own are plain widgets.
UIHTML = UIHTML or { create = function() return UIWidget.create() end }

local holder
local label
local documentId = 0

function init()
  if not g_fonts.importFontWithSize(FONT, 12) then
    return
  end
  holder = UIWidget.create()
  g_ui.getRootWidget():addChild(holder)
  -- The page spans the free strip above the sample window, from the text
  -- sample to the edit fields, and reaches down between the sample window
  -- and the edit fields; the holder itself takes no pointer from the
  -- window it spans.
  holder:setSize({ width = 250, height = 194 })
  -- Hung on the client's bottom edge around its centre, as the sample
  -- window, which hangs there centred, so the two keep their places as
  -- the window grows.
  holder:addAnchor(ANCHOR_HORIZONTAL_CENTER, "parent", ANCHOR_HORIZONTAL_CENTER)
  holder:addAnchor(ANCHOR_BOTTOM, "parent", ANCHOR_BOTTOM)
  holder:setMarginLeft(26)
  holder:setPhantom(true)
  -- What the block shows, left of its card.
  if g_fonts.importFontWithSize(FONT, 10) then
    label = UIWidget.create()
    g_ui.getRootWidget():addChild(label)
    label:setSize({ width = 90, height = 14 })
    label:addAnchor(ANCHOR_HORIZONTAL_CENTER, "parent", ANCHOR_HORIZONTAL_CENTER)
    label:addAnchor(ANCHOR_BOTTOM, "parent", ANCHOR_BOTTOM)
    label:setMarginRight(4)
    label:setMarginBottom(180)
    label:setPhantom(true)
    label:setFont("DejaVuSans_10")
    label:setColor("#8fa3c0")
    label:setText("page: HTML, CSS")
  end
  documentId = g_html.load("sample_page", "page.html", holder)
  -- The document's root widget is its last top-level element, the last panel.
  local card = documentId ~= 0 and holder:getFirstChild()
  local swatches = card and card:querySelector(".swatches")
  if not swatches or not swatches:append('<div class="swatch blue"></div>') then
    g_logger.error("page: the page was not built")
    return
  end
  g_logger.info("page: a panel of flex, table and absolute boxes and a card of HTML with a title and three swatches")
end

function terminate()
  if documentId ~= 0 then
    g_html.destroy(documentId)
    documentId = 0
  end
  if label then
    label:destroy()
    label = nil
  end
  if holder then
    holder:destroy()
    holder = nil
  end
end
