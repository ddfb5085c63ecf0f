/*
 * Lays out the displayed text and converts between text positions, displayed positions and screen
 * points. The two kinds of position are separate index spaces, joined by m_displayToText and
 * m_textToDisplay. update() stores glyph places in the text's own coordinates, adjusts the scroll
 * offset, and derives the draw area and the clipped screen and texture rectangles in
 * m_glyphRecords. Hit testing reads those clipped records, while vertical cursor moves use the
 * unclipped places, so both need a layout of the current text.
 */
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "graphics/bitmapfont.h"
#include "ui/uitextedit.h"

namespace {

// Control bytes, the line break among them, have no glyph. Without the cast, bytes from 0x80 up
// would be negative where char is signed and would be taken for control bytes.
bool isGlyphByte(char c) { return static_cast<unsigned char>(c) > 31; }

} // namespace

// Each line runs from start up to, but not including, end, which is the index of its break or the
// text's length. "ab\n\nc" gives {0,2}, {3,3} and {4,5}. An empty text still gives {0,0}, so
// callers may use the first and last line unchecked.
std::vector<UITextEdit::Line> UITextEdit::splitLines() const
{
    std::vector<Line> lines;
    const int length = static_cast<int>(m_displayedText.size());
    int start = 0;
    for (int p = 0; p < length; ++p) {
        if (m_displayedText[static_cast<size_t>(p)] == '\n') {
            lines.push_back({start, p});
            start = p + 1;
        }
    }
    lines.push_back({start, length});
    return lines;
}

int UITextEdit::lineOf(const std::vector<Line>& lines, int displayed)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].start <= displayed && displayed <= lines[i].end)
            return static_cast<int>(i);
    return static_cast<int>(lines.size()) - 1;
}

// Clamps twice: the index to the map, then the mapped value to the text's present length. Any
// displayed position therefore gives a usable text position, and an empty map gives 0.
int UITextEdit::textPosOfDisplayed(int displayed) const
{
    if (m_displayToText.empty())
        return 0;
    const int index = std::clamp(displayed, 0, static_cast<int>(m_displayToText.size()) - 1);
    return std::clamp(m_displayToText[static_cast<size_t>(index)], 0, static_cast<int>(getText().size()));
}

// Finds where the cursor goes at the end of a displayed line. The mapped position may itself be
// shown beyond that end, so it steps back until it is not: for end 5 mapped to text position 6,
// which is displayed at 6, it returns 5 if that is displayed at 5.
int UITextEdit::lastTextPosBefore(int displayedEnd) const
{
    int pos = textPosOfDisplayed(displayedEnd);
    while (pos > 0 && static_cast<size_t>(pos) < m_textToDisplay.size() &&
           m_textToDisplay[static_cast<size_t>(pos)] > displayedEnd)
        --pos;
    return pos;
}

// The result is limited by both the text and the glyph records, and may be one past the last
// displayed byte when the cursor is at the end.
int UITextEdit::displayedCursorPos() const
{
    const int shown = static_cast<int>(std::min(m_displayedText.size(), m_glyphRecords.size()));
    if (m_textToDisplay.empty())
        return 0;
    const int cursor = std::clamp(m_cursorPos, 0, static_cast<int>(m_textToDisplay.size()) - 1);
    return std::min(shown, m_textToDisplay[static_cast<size_t>(cursor)]);
}

// Works in a fixed order: measure, resize, place the lines, scroll to the cursor, then clip the
// glyphs with the final offset. scrollToCursor has an effect just when auto-scroll is on too, and
// skipAreaUpdate suppresses the onTextAreaUpdate call but not the layout.
void UITextEdit::update(bool scrollToCursor, bool skipAreaUpdate)
{
    // An editor that fits its text is sized here, whatever size it has.
    const bool autoResize = hasProp(PropTextHorizontalAutoResize | PropTextVerticalAutoResize);
    if (!hasEditProp(PropLayoutEnabled) || (!getRect().isValid() && !autoResize))
        return;
    const BitmapFontPtr& font = getBitmapFont();
    if (!font)
        return;
    invalidateSelection();

    const std::string& shown = m_displayedText;
    const int shownLength = static_cast<int>(shown.size());
    const int align = getTextAlign();
    Size textSize;
    font->calculateGlyphsPositions(shown, align, m_editGlyphPositions, &textSize);

    if (autoResize) {
        const Rect& rect = getRect();
        int width = getWidth();
        int height = getHeight();
        const Point& offset = getTextOffset();
        // An empty text keeps the cursor's column: a field of no width
        // would never be laid out again.
        if (width <= 0 || (hasProp(PropTextHorizontalAutoResize) && !isTextWrap()))
            width = getPaddingLeft() + getPaddingRight() + std::max(textSize.width(), 1) + offset.x;
        // With paddings of 2 and 3, a text height of 14 and an offset of 1, the height becomes 20.
        if (height <= 0 || hasProp(PropTextVerticalAutoResize))
            height = getPaddingTop() + getPaddingBottom() + offset.y + textSize.height();
        // The resize runs the layout's handlers; one that set another text
        // has laid that one out already.
        const std::string laidOut = shown;
        setRect(Rect(rect.topLeft(), Size(width, height)));
        // shown refers to m_displayedText itself, so it already holds whatever the handlers set,
        // and laidOut is the copy to compare with. Going on would combine the new text with the
        // old length and size.
        if (shown != laidOut)
            return;
    }

    // The records grow but are not shrunk here, so there may be more of them than displayed bytes.
    // Readers limit themselves to the smaller of the two sizes.
    if (m_glyphRecords.size() < shown.size())
        m_glyphRecords.resize(shown.size());

    const Point oldOffset = m_textVirtualOffset;
    const Size oldVirtualSize = m_textVirtualSize;
    const Size oldTotalSize = m_textTotalSize;
    const Rect padding = getPaddingRect();
    // A text that fits needs no scrolling. An offset left from a longer text would push its glyphs
    // out of the area.
    if (padding.width() >= textSize.width())
        m_textVirtualOffset.x = 0;
    if (padding.height() >= textSize.height())
        m_textVirtualOffset.y = 0;
    setEditProp(PropCursorInView, false);

    // The lines' boxes in the text's own coordinates.
    const int lineHeight = font->getGlyphHeight();
    const Size& spacing = font->getGlyphSpacing();
    const Size* glyphSizes = font->getGlyphsSize();
    const std::vector<Line> lines = splitLines();
    // The extreme start values let the first glyph of a line win each min and max. The right edge
    // is not filled in here.
    std::vector<LineBox> boxes(lines.size(), LineBox{INT_MAX, INT_MIN, INT_MAX, INT_MIN, false});
    const int placed = std::min(shownLength, static_cast<int>(m_editGlyphPositions.size()));
    {
        size_t line = 0;
        for (int p = 0; p < placed; ++p) {
            // Lines and positions both ascend, so one pass is enough and the line index never goes
            // back.
            while (line + 1 < lines.size() && p > lines[line].end)
                ++line;
            const char c = shown[static_cast<size_t>(p)];
            if (!isGlyphByte(c))
                continue;
            const Point& at = m_editGlyphPositions[static_cast<size_t>(p)];
            const Size& size = glyphSizes[static_cast<unsigned char>(c)];
            LineBox& box = boxes[line];
            box.top = std::min(box.top, at.y);
            box.bottom = std::max(box.bottom, at.y + size.height() - 1);
            box.left = std::min(box.left, at.x);
            box.hasGlyphs = true;
        }
    }
    // A line without glyphs has nothing to measure and is stacked below the one before it, whose
    // box must be complete by then. With line height 14, spacing 1 and a previous bottom of 13, it
    // runs from 14 to 28.
    for (size_t i = 0; i < boxes.size(); ++i) {
        LineBox& box = boxes[i];
        if (box.hasGlyphs)
            continue;
        if (i == 0) {
            box.top = 0;
            box.bottom = lineHeight;
        } else {
            box.top = boxes[i - 1].bottom + spacing.height();
            box.bottom = box.top + lineHeight;
        }
        box.left = 0;
    }

    // Where the cursor stands in those coordinates.
    const int cursorDisplayed = std::min(placed, displayedCursorPos());
    const int cursorLine = lineOf(lines, cursorDisplayed);
    const LineBox& cursorBox = boxes[static_cast<size_t>(cursorLine)];
    int cursorX = cursorBox.left;
    // The cursor stands at the left of the glyph it precedes. At a line's end it stands at the
    // right of the nearest glyph before it on that line: a glyph at 20 with width 6 gives 26.
    if (cursorBox.hasGlyphs) {
        if (cursorDisplayed < placed && isGlyphByte(shown[static_cast<size_t>(cursorDisplayed)])) {
            cursorX = m_editGlyphPositions[static_cast<size_t>(cursorDisplayed)].x;
        } else {
            for (int k = std::min(cursorDisplayed, placed) - 1; k >= lines[static_cast<size_t>(cursorLine)].start; --k) {
                const char c = shown[static_cast<size_t>(k)];
                if (isGlyphByte(c)) {
                    cursorX = m_editGlyphPositions[static_cast<size_t>(k)].x + glyphSizes[static_cast<unsigned char>(c)].width();
                    break;
                }
            }
        }
    }

    // Vertically against the widget's height, horizontally against the
    // padding area's width.
    Point& scroll = m_textVirtualOffset;
    const int lineTop = cursorBox.top;
    // Scrolls by the least amount that brings the cursor into view. With the line's top at 40,
    // line height 14, offset 0 and widget height 30, the excess is 40 + 13 - 29 = 24, which puts
    // the line's last row on the widget's last row.
    if (scrollToCursor && isAutoScroll()) {
        if (lineTop < scroll.y)
            scroll.y = std::max(0, lineTop);
        else if (const int excess = lineTop + lineHeight - 1 - scroll.y - (getHeight() - 1); excess > 0)
            scroll.y += excess;
        // With the cursor at 120, offset 0 and a padding width of 100, the excess is 21 and the
        // cursor lands on the last column, 99.
        if (cursorX < scroll.x)
            scroll.x = std::max(0, cursorX);
        else if (const int excess = cursorX - scroll.x - (padding.width() - 1); excess > 0)
            scroll.x += excess;
        setEditProp(PropCursorInView, true);
    } else {
        setEditProp(PropCursorInView, scroll.x <= cursorX && cursorX <= scroll.x + padding.width() - 1 &&
                                          lineTop + lineHeight - 1 >= scroll.y && lineTop <= scroll.y + getHeight() - 1);
    }

    m_drawArea = padding;
    m_textVirtualSize = padding.size();
    m_textTotalSize = Size(std::max(textSize.width(), padding.width()), std::max(textSize.height(), padding.height()));
    // The shift places the whole text block in the padding area: a text of height 40 in an area of
    // 100 moves down by 60 for bottom and by 30 for centre alignment.
    Point alignShift;
    if (align & Fw::AlignBottom)
        alignShift.y = padding.height() - textSize.height();
    else if (align & Fw::AlignVerticalCenter)
        alignShift.y = (padding.height() - textSize.height()) / 2;
    if (align & Fw::AlignRight)
        alignShift.x = padding.width() - textSize.width();
    else if (align & Fw::AlignHorizontalCenter)
        alignShift.x = (padding.width() - textSize.width()) / 2;
    m_drawArea.translate(alignShift);
    const bool areaChanged =
        oldOffset != m_textVirtualOffset || oldVirtualSize != m_textVirtualSize || oldTotalSize != m_textTotalSize;

    // The glyphs on screen, clipped to the padding area.
    const Rect* textureRects = font->getGlyphsTextureCoords();
    const Point* glyphOffsets = font->getGlyphsOffset();
    for (int p = 0; p < shownLength; ++p) {
        auto& record = m_glyphRecords[static_cast<size_t>(p)];
        // Cleared first, so that a glyph skipped below leaves an empty record and not its place
        // from the last layout. Hit testing passes over such records.
        record = {Rect(), Rect()};
        const auto c = static_cast<unsigned char>(shown[static_cast<size_t>(p)]);
        if (c <= 31 || p >= placed)
            continue;
        const Point& at = m_editGlyphPositions[static_cast<size_t>(p)];
        int x0 = at.x + glyphOffsets[c].x + alignShift.x;
        int y0 = at.y + glyphOffsets[c].y + alignShift.y;
        // The edges are inclusive, hence the - 1: a glyph of width 6 at 10 ends at 15.
        const int x1 = x0 + glyphSizes[c].width() - 1;
        const int y1 = y0 + glyphSizes[c].height() - 1;
        Rect texture = textureRects[c];
        if (y1 < scroll.y || x1 < scroll.x)
            continue;
        // Cutting the glyph cuts its texture by as many pixels, or the rest would be drawn
        // stretched. With offset 5 and y0 at 2, the texture's top moves down by 3 and y0 becomes
        // 5.
        if (y0 < scroll.y) {
            texture.setTop(texture.top() + scroll.y - y0);
            y0 = scroll.y;
        }
        if (x0 < scroll.x) {
            texture.setLeft(texture.left() + scroll.x - x0);
            x0 = scroll.x;
        }
        Rect screen = Rect::fromEdges(x0, y0, x1, y1);
        // From the text's coordinates to the screen: x 25 with offset 20 and padding starting at
        // 50 lands at 55.
        screen.translate(padding.left() - scroll.x, padding.top() - scroll.y);
        if (!screen.intersects(padding))
            continue;
        if (screen.bottom() > padding.bottom()) {
            texture.setBottom(texture.bottom() - (screen.bottom() - padding.bottom()));
            screen.setBottom(padding.bottom());
        }
        if (screen.right() > padding.right()) {
            texture.setRight(texture.right() - (screen.right() - padding.right()));
            screen.setRight(padding.right());
        }
        // In the font texture's own coordinates: the pool moves a textured
        // rectangle to where the texture sits in its atlas.
        record = {screen, texture};
    }

    // Reported just when the offset, the visible size or the total size differs from before, so a
    // layout that changes none of them stays silent.
    if (!skipAreaUpdate && areaChanged)
        onTextAreaUpdate(m_textVirtualOffset, m_textVirtualSize, m_textTotalSize);
    repaint();
}

// Builds the lines' boxes from the visible parts of their glyphs. A line that is empty or scrolled
// out has no valid record, so its place is worked out instead: with the draw area's top at 20,
// offset 8 and line height 14, a first line runs from 12 to 26.
std::vector<UITextEdit::LineBox> UITextEdit::screenLineBoxes(const std::vector<Line>& lines) const
{
    const BitmapFontPtr& font = getBitmapFont();
    const int lineHeight = font ? font->getGlyphHeight() : 0;
    const int spacingY = font ? font->getGlyphSpacing().height() : 0;
    const int count = static_cast<int>(std::min(m_displayedText.size(), m_glyphRecords.size()));
    std::vector<LineBox> boxes;
    boxes.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        LineBox box{INT_MAX, INT_MIN, INT_MAX, INT_MIN, false};
        for (int p = lines[i].start; p < std::min(lines[i].end, count); ++p) {
            const Rect& screen = m_glyphRecords[static_cast<size_t>(p)].first;
            if (!screen.isValid())
                continue;
            box.top = std::min(box.top, screen.top());
            box.bottom = std::max(box.bottom, screen.bottom());
            box.left = std::min(box.left, screen.left());
            box.right = std::max(box.right, screen.right());
            box.hasGlyphs = true;
        }
        if (!box.hasGlyphs) {
            box.left = box.right = m_drawArea.left();
            if (i == 0) {
                box.top = m_drawArea.top() - m_textVirtualOffset.y;
            } else {
                int previousBottom = boxes.back().bottom;
                if (previousBottom < 1)
                    previousBottom =
                        (lineHeight + spacingY) * static_cast<int>(i - 1) + m_drawArea.top() - m_textVirtualOffset.y;
                box.top = previousBottom + spacingY;
            }
            box.bottom = box.top + lineHeight;
        }
        boxes.push_back(box);
    }
    return boxes;
}

// Returns a text position for a screen point: a point above the first line gives 0, and one below
// the last gives the text's length. Otherwise the line is chosen by y first, then the glyph in it
// by x.
int UITextEdit::getTextPos(const Point& point)
{
    const int length = static_cast<int>(getText().size());
    if (m_displayedText.empty())
        return 0;
    const std::vector<Line> lines = splitLines();
    const std::vector<LineBox> boxes = screenLineBoxes(lines);
    if (point.y < boxes.front().top)
        return 0;
    if (point.y > boxes.back().bottom)
        return length;

    int index = -1;
    for (size_t i = 0; i < boxes.size() && index < 0; ++i) {
        if (boxes[i].top <= point.y && point.y <= boxes[i].bottom)
            index = static_cast<int>(i);
        else if (i + 1 < boxes.size() && boxes[i].bottom < point.y && point.y < boxes[i + 1].top)
            index = point.y - boxes[i].bottom <= boxes[i + 1].top - point.y ? static_cast<int>(i) : static_cast<int>(i + 1);
    }
    if (index < 0)
        index = static_cast<int>(boxes.size()) - 1;

    const Line& line = lines[static_cast<size_t>(index)];
    const LineBox& box = boxes[static_cast<size_t>(index)];
    if (!box.hasGlyphs || point.x <= box.left)
        return textPosOfDisplayed(line.start);
    const int count = static_cast<int>(std::min(m_displayedText.size(), m_glyphRecords.size()));
    if (point.x < box.right) {
        int lastValid = line.start;
        for (int p = line.start; p < std::min(line.end, count); ++p) {
            const Rect& screen = m_glyphRecords[static_cast<size_t>(p)].first;
            if (!screen.isValid())
                continue;
            // The first glyph whose right edge lies beyond the point is the one hit, and the
            // cursor goes before it. With right edges at 9 and 19, x 12 gives the second glyph.
            if (screen.right() > point.x)
                return textPosOfDisplayed(p);
            lastValid = p;
        }
        return textPosOfDisplayed(lastValid);
    }
    // Right of the last line means the end of the text. On other lines the cursor must stay before
    // the break, or it would jump to the next line.
    if (index == static_cast<int>(lines.size()) - 1 && line.end == static_cast<int>(m_displayedText.size()))
        return length;
    return std::clamp(lastTextPosBefore(line.end), 0, length);
}

// Wraps around at both ends: in a text of length 5, right from 5 goes to 0 and left from 0 goes to
// 5. Resetting the preferred column makes the next vertical move measure it again from the new
// place.
void UITextEdit::moveCursorHorizontally(bool right)
{
    const int length = static_cast<int>(getText().size());
    if (right)
        m_cursorPos = m_cursorPos + 1 > length ? 0 : m_cursorPos + 1;
    else
        m_cursorPos = m_cursorPos - 1 < 0 ? length : m_cursorPos - 1;
    m_preferredCursorX = -1;
    blinkCursor();
    update(true, false);
}

// Gives the whole glyph, unlike m_glyphRecords, which holds the part left after clipping. The draw
// area already includes the alignment shift. Positions without a laid-out glyph give an empty
// rectangle.
Rect UITextEdit::glyphScreenBox(int displayed) const
{
    const BitmapFontPtr& font = getBitmapFont();
    if (!font || displayed < 0 || displayed >= static_cast<int>(m_displayedText.size()) ||
        displayed >= static_cast<int>(m_editGlyphPositions.size()))
        return {};
    const auto byte = static_cast<unsigned char>(m_displayedText[static_cast<size_t>(displayed)]);
    const Point& at = m_editGlyphPositions[static_cast<size_t>(displayed)];
    const Size& size = font->getGlyphsSize()[byte];
    return Rect(m_drawArea.left() - m_textVirtualOffset.x + at.x + font->getGlyphsOffset()[byte].x,
                m_drawArea.top() - m_textVirtualOffset.y + at.y + font->getGlyphsOffset()[byte].y, size.width(),
                size.height());
}

void UITextEdit::moveCursorVertically(bool up)
{
    // Glyphs are measured where they stand, also when scrolled out of the
    // area: a move into a line out of view keeps its column.
    const auto box = [this](int displayed) {
        const bool glyph = displayed >= 0 && displayed < static_cast<int>(m_displayedText.size()) &&
                           isGlyphByte(m_displayedText[static_cast<size_t>(displayed)]);
        return glyph ? glyphScreenBox(displayed) : Rect();
    };
    const int displayed = displayedCursorPos();
    // -1 means that no column is stored. One is then taken from the glyph at the cursor, else from
    // the right edge of the glyph before it, else from the text's left side. A stored column is
    // reused rather than measured again at the end of a shorter line.
    if (m_preferredCursorX == -1) {
        if (const Rect at = box(displayed); at.isValid())
            m_preferredCursorX = at.left();
        else if (const Rect before = box(displayed - 1); before.isValid())
            m_preferredCursorX = before.right();
        else
            m_preferredCursorX = getX() + getPaddingLeft();
    }

    const std::vector<Line> lines = splitLines();
    const int current = std::max(0, lineOf(lines, displayed));
    const int target = up ? current - 1 : current + 1;
    // Up from the first line goes to the start of the text, and down from the last line to its
    // end.
    if (target < 0) {
        setCursorPos(0, true, true);
        return;
    }
    if (target >= static_cast<int>(lines.size())) {
        setCursorPos(static_cast<int>(getText().size()), true, true);
        return;
    }

    // The gaps of the target line: its left edge, then each glyph's right.
    const Line& line = lines[static_cast<size_t>(target)];
    std::vector<int> gaps{m_drawArea.left()};
    for (int p = line.start; p < line.end; ++p) {
        if (const Rect glyph = box(p); glyph.isValid()) {
            // The draw area's left edge stands in for a line without glyphs; the first glyph
            // replaces it with its own left edge.
            if (gaps.size() == 1)
                gaps[0] = glyph.left();
            gaps.push_back(glyph.right());
        }
    }
    const int gapCount = static_cast<int>(gaps.size());
    int k = 0;
    if (m_preferredCursorX >= gaps.back()) {
        k = std::max(gapCount - 2, 0);
    } else {
        // Picks the gap nearest to the preferred column, the left one on a tie. With gaps 10, 15,
        // 21, 27 and column 17, the distances are 7, 2 and 4, so k is 1. The gaps ascend, so the
        // search can stop after the first one beyond the column.
        for (int g = 0; g < gapCount; ++g) {
            if (std::abs(gaps[static_cast<size_t>(g)] - m_preferredCursorX) <
                std::abs(gaps[static_cast<size_t>(k)] - m_preferredCursorX))
                k = g;
            if (gaps[static_cast<size_t>(g)] > m_preferredCursorX)
                break;
        }
    }
    const int displayedTarget = std::min(line.start + k, static_cast<int>(m_displayedText.size()));
    setCursorPos(std::min(textPosOfDisplayed(displayedTarget), static_cast<int>(getText().size())), true, true);
}
