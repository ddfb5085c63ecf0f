/*
 * Draws the text edit in the foreground pass: the widget's own layers, then the placeholder or the
 * glyphs, the selection over them and the blinking cursor last. Glyph rectangles come from the
 * records the layout left behind, indexed by displayed position; cursor, selection and color runs
 * are text positions and are converted first. The selection shapes are cached and rebuilt only
 * when marked stale.
 */
#include <algorithm>
#include <climits>

#include "core/clock.h"
#include "graphics/bitmapfont.h"
#include "graphics/drawpoolmanager.h"
#include "ui/uitextedit.h"

namespace {

// The cursor shows for the first third of a blink period.
constexpr int64_t CursorShownMs = 333;
constexpr int64_t CursorPeriodMs = 666;

// Resets the order after the call, so that it does not carry over to later draws.
template<typename Draw>
void inOrder(uint8_t order, Draw&& draw)
{
    g_drawPool.setDrawOrder(order);
    draw();
    g_drawPool.resetDrawOrder();
}

} // namespace

void UITextEdit::drawSelf(DrawPoolType drawPane)
{
    if (drawPane != DrawPoolType::FOREGROUND)
        return;
    const Rect& rect = getRect();
    inOrder(getDrawOrder(Fw::BackgroundLayer), [&] { drawBackground(rect); });
    inOrder(getDrawOrder(Fw::BorderLayer), [&] { drawBorder(rect); });
    inOrder(getDrawOrder(Fw::ImageLayer), [&] { drawImage(rect); });
    inOrder(getDrawOrder(Fw::IconLayer), [&] { drawIcon(rect); });

    const BitmapFontPtr& font = getBitmapFont();
    if (!font || !font->getTexture())
        return;
    const bool selectionStale = hasEditProp(PropSelectionStale);
    // Cleared before the layout below, so a mark set from there on lasts until the next draw.
    setEditProp(PropSelectionStale, false);
    // The records hold source rectangles in the font's texture, so another atlas region calls for
    // a new layout before they are read. It skips the area update, so that drawing does not raise
    // onTextAreaUpdate.
    if (const AtlasRegion* region = font->getAtlasRegion(); region != m_cachedAtlasRegion) {
        m_cachedAtlasRegion = region;
        update(false, true);
    }
    // Bounds the loops below to positions that have both a byte and a record.
    const int count = static_cast<int>(std::min(m_displayedText.size(), m_glyphRecords.size()));
    const TexturePtr& texture = font->getTexture();

    if (count == 0 && m_placeholderColor.rgba() != 0 && !m_placeholder.empty() && m_placeholderFont)
        m_placeholderFont->drawText(m_placeholder, m_drawArea, m_placeholderColor, m_placeholderAlign);

    g_drawPool.setDrawOrder(getDrawOrder(Fw::TextLayer));
    if (getColor().rgba() != 0) {
        const TextColors& runs = getTextColors();
        // The number of runs begun so far; 0 means the widget's own color. A run starting at text
        // position 3 that is displayed at 4 colors the glyphs from 4 on. The runs must be in
        // ascending order.
        size_t run = 0;
        for (int p = 0; p < count; ++p) {
            const auto& [screen, source] = m_glyphRecords[static_cast<size_t>(p)];
            if (!screen.isValid() || !source.isValid())
                continue;
            // The runs count text positions; the glyphs displayed ones.
            while (run < runs.size() && m_textToDisplay[std::min(static_cast<size_t>(runs[run].first), m_textToDisplay.size() - 1)] <= p)
                ++run;
            g_drawPool.addTexturedRect(screen, texture, source, run == 0 ? getColor() : runs[run - 1].second);
        }
    }

    if (hasSelection()) {
        const int length = static_cast<int>(getText().size());
        const auto displayed = [&](int pos) {
            // The clamp keeps the index inside the map, which has length + 1 entries; the cap at
            // count keeps the result inside the records.
            return std::min(m_textToDisplay[static_cast<size_t>(std::clamp(pos, 0, length))], count);
        };
        if (selectionStale)
            rebuildSelectionCache(displayed(m_selectionStart), displayed(m_selectionEnd), count);
        // Backgrounds go first: they cover the glyphs drawn above, and the selected ones are then
        // drawn again in the selection color.
        for (const Rect& background : m_selectionRects)
            g_drawPool.addFilledRect(background, m_selectionBackgroundColor);
        for (const auto& [screen, source] : m_selectedGlyphs)
            g_drawPool.addTexturedRect(screen, texture, source, m_selectionColor);
    }
    g_drawPool.resetDrawOrder();

    if (!isExplicitlyEnabled() || !isCursorVisible() || !isCursorInView() || !isActive() || m_cursorPos < 0)
        return;
    const int64_t now = g_clock.millis();
    // The cursor shows up to 333 ms and is hidden from 334 to 665. At 666 the period only
    // restarts, so the cursor returns with the next draw.
    const int64_t elapsed = now - m_cursorBlinkStart;
    if (elapsed <= CursorShownMs)
        drawCursor(count);
    else if (elapsed >= CursorPeriodMs)
        m_cursorBlinkStart = now;
}

// Takes displayed positions, with end no greater than count, and collects the visible glyphs and
// one background for each byte that has a width.
void UITextEdit::rebuildSelectionCache(int start, int end, int count)
{
    m_selectedGlyphs.clear();
    m_selectionRects.clear();
    const BitmapFontPtr& font = getBitmapFont();
    const int lineHeight = font->getGlyphHeight();
    const Size* sizes = font->getGlyphsSize();
    const Point* offsets = font->getGlyphsOffset();
    const std::string& shown = m_displayedText;
    const int placed = static_cast<int>(m_editGlyphPositions.size());
    const auto leftOf = [this](int p) { return glyphScreenBox(p).left(); };
    for (int p = start; p < end; ++p) {
        const auto& record = m_glyphRecords[static_cast<size_t>(p)];
        if (record.first.isValid())
            m_selectedGlyphs.push_back(record);
        if (p >= placed)
            continue;
        const auto byte = static_cast<unsigned char>(shown[static_cast<size_t>(p)]);
        // Taken from the layout position and not from the glyph's rectangle, so that backgrounds
        // on one line share top and height.
        const int y = m_drawArea.top() - m_textVirtualOffset.y + m_editGlyphPositions[static_cast<size_t>(p)].y;
        const int x = leftOf(p);
        int width = 0;
        // Reaching to the next glyph on the same line leaves no gap: with lefts at 10 and 18 the
        // width is 8, the background covers 10 to 17 and the next begins at 18.
        if (p + 1 < count && p + 1 < placed &&
            m_editGlyphPositions[static_cast<size_t>(p + 1)].y == m_editGlyphPositions[static_cast<size_t>(p)].y &&
            leftOf(p + 1) != x) {
            width = leftOf(p + 1) - x;
        } else if (byte == '\n') {
            // A newline has no glyph; a quarter of the line height, 4 for a height of 16, makes a
            // selected empty line visible.
            width = lineHeight / 4;
        } else if (byte > 31) {
            // The last glyph of a line has no neighbour to reach to, so its own extent counts.
            width = offsets[byte].x + sizes[byte].width();
            if (record.first.isValid())
                width = std::max(width, record.first.right() - x);
            if (byte == ' ')
                width = std::max(width, lineHeight / 4);
        }
        if (width > 0)
            m_selectionRects.push_back(Rect::fromEdges(x, y, x + width - 1, y + lineHeight - 1));
    }
}

void UITextEdit::drawCursor(int count)
{
    const BitmapFontPtr& font = getBitmapFont();
    const int lineHeight = font->getGlyphHeight();
    const int spacingY = font->getGlyphSpacing().height();
    const Point* offsets = font->getGlyphsOffset();
    const std::vector<Line> lines = splitLines();

    // Line boxes from the glyphs on screen; a line without any hangs on
    // its neighbours.
    std::vector<LineBox> boxes(lines.size(), LineBox{INT_MAX, INT_MIN, INT_MAX, INT_MIN, false});
    for (size_t i = 0; i < lines.size(); ++i) {
        LineBox& box = boxes[i];
        for (int p = lines[i].start; p < std::min(lines[i].end, count); ++p) {
            const Rect& screen = m_glyphRecords[static_cast<size_t>(p)].first;
            if (!screen.isValid())
                continue;
            // Taking off the glyph's own offset gives the top of the line, the same for tall and
            // low glyphs: drawn at 24 with an offset of 4, the line starts at 20.
            const int top = screen.top() - offsets[static_cast<unsigned char>(m_displayedText[static_cast<size_t>(p)])].y;
            box.top = std::min(box.top, top);
            box.bottom = std::max(box.bottom, top + lineHeight);
            box.left = std::min(box.left, screen.left());
            box.hasGlyphs = true;
        }
    }
    // Runs from the first line down, so that the box before is complete when an empty line hangs
    // on it: a bottom of 36 and a spacing of 2 give a top of 38.
    for (size_t i = 0; i < boxes.size(); ++i) {
        LineBox& box = boxes[i];
        if (!box.hasGlyphs) {
            if (i == 0) {
                // The first line has none before it, so it stands above the next line with glyphs,
                // or at the top of the draw area when there is none.
                const auto next = std::find_if(boxes.begin() + 1, boxes.end(), [](const LineBox& b) { return b.hasGlyphs; });
                box.bottom = next == boxes.end() ? m_drawArea.top() + lineHeight : next->top - spacingY;
                box.top = box.bottom - lineHeight;
            } else {
                box.top = boxes[i - 1].bottom + spacingY;
                box.bottom = box.top + lineHeight;
            }
        }
        if (box.left == INT_MAX)
            box.left = getX() + getPaddingLeft();
    }

    const int displayed = std::min(displayedCursorPos(), count);
    const LineBox& box = boxes[static_cast<size_t>(lineOf(lines, displayed))];
    int x = box.left;
    // The cursor stands at the left edge of the glyph it precedes. After the last glyph it takes
    // the right edge of the one before, and on an empty line the box's left.
    if (displayed < count && m_glyphRecords[static_cast<size_t>(displayed)].first.isValid())
        x = m_glyphRecords[static_cast<size_t>(displayed)].first.left();
    else if (displayed > 0 && displayed - 1 < count && m_glyphRecords[static_cast<size_t>(displayed - 1)].first.isValid())
        x = m_glyphRecords[static_cast<size_t>(displayed - 1)].first.right();
    // Both ends count as inside, so the cursor has the selection color at the selection's end too.
    const bool inSelection = hasSelection() && m_selectionStart <= m_cursorPos && m_cursorPos <= m_selectionEnd;
    g_drawPool.addFilledRect(Rect::fromEdges(x, box.top, x, box.top + lineHeight - 1),
                             inSelection ? m_selectionColor : getColor());
}
