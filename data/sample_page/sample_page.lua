-- A card described in HTML and CSS: g_html builds it from the documents of
-- /modules/sample_page (where it reads a module's pages) into a holder
-- beside the text sample; the last swatch is a fragment the module appends.

local FONT = "/sample_text/DejaVuSans.ttf"

-- Elements and texts without a style of their own are plain widgets.
UIHTML = UIHTML or { create = function() return UIWidget.create() end }

local holder
local documentId = 0

function init()
  if not g_fonts.importFontWithSize(FONT, 12) then
    return
  end
  holder = UIWidget.create()
  g_ui.getRootWidget():addChild(holder)
  holder:setRect({ x = 345, y = 286, width = 100, height = 54 })
  documentId = g_html.load("sample_page", "page.html", holder)
  local card = g_html.getRootWidget(documentId)
  local swatches = card and card:querySelector(".swatches")
  if not swatches or not swatches:append('<div class="swatch blue"></div>') then
    g_logger.error("page: the card was not built")
    return
  end
  g_logger.info("page: a card of HTML with a title and three swatches")
end

function terminate()
  if documentId ~= 0 then
    g_html.destroy(documentId)
    documentId = 0
  end
  if holder then
    holder:destroy()
    holder = nil
  end
end
