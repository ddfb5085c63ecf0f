/*
 * Turns a widget's text into glyph coordinates and draws them. The setters store a text, font or
 * option and call updateText, which derives the drawn text, the glyph positions and, where needed,
 * the widget's size. It then empties m_textCachedScreenCoords, because drawText refills its
 * coordinate buffers only when the screen rectangle differs from the cached one. Colour runs pair
 * a start offset with a colour: m_textColors belongs to m_text, while m_drawTextColors goes with
 * the text as drawn.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "core/logger.h"
#include "graphics/bitmapfont.h"
#include "graphics/coordsbuffer.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/fontmanager.h"
#include "graphics/ttfloader.h"
#include "lua/luacalls.h"
#include "lua/luainterface.h"
#include "stdext/string.h"
#include "ui/uiwidget.h"

namespace {

// "{text, colour}" groups, leftmost first: the text runs to the group's
// last comma that has something after it, the colour follows after
// optional spaces; neither may be empty and neither holds a "}". What
// "\\{([^\\}]+),[ ]*([^\\}]+)\\}" finds, in one pass: the closing brace
// and its comma are shared by every opening brace before them.
class ColorGroupScanner
{
public:
    // The range from begin up to, but not including, end takes in both braces, so a scan resumes
    // at end. The two views point into the scanned text and must not outlive it.
    struct Group
    {
        size_t begin;
        size_t end;
        std::string_view text;
        std::string_view color;
    };

    explicit ColorGroupScanner(std::string_view text) : m_text(text) {}

    // Expects from never to go back between calls, since the closing brace and comma are
    // remembered and looked up again only once an opening brace has passed them. In "a{b,c, red}"
    // the brace opens at 1 and closes at 10, and the last comma is at 5: the text is "b,c", the
    // colour "red" and end is 11.
    bool next(size_t from, Group& group)
    {
        for (size_t open = m_text.find('{', from); open != std::string_view::npos; open = m_text.find('{', open + 1)) {
            if (m_close == std::string_view::npos || m_close <= open) {
                m_close = m_text.find('}', open + 1);
                // With no closing brace after this opening one, there is none after the later ones
                // either.
                if (m_close == std::string_view::npos)
                    return false;
                m_comma = m_text.rfind(',', m_close - 1);
                // A comma right before the brace leaves no colour, so the one before it is taken:
                // "{a,b,}" gives the text "a" and the colour "b,". The test for 0 keeps the
                // subtraction from wrapping.
                if (m_comma != std::string_view::npos && m_comma + 1 == m_close)
                    m_comma = m_comma == 0 ? std::string_view::npos : m_text.rfind(',', m_comma - 1);
            }
            // The comma lies before this brace or right after it, which would make the text empty;
            // "{,red}" is therefore left as ordinary text.
            if (m_comma == std::string_view::npos || m_comma <= open + 1)
                continue;
            size_t colorStart = m_comma + 1;
            // Stops one short of the brace, so that a colour made of spaces alone keeps its last
            // space and is not empty.
            while (colorStart + 1 < m_close && m_text[colorStart] == ' ')
                ++colorStart;
            group = {open, m_close + 1, m_text.substr(open + 1, m_comma - open - 1),
                     m_text.substr(colorStart, m_close - colorStart)};
            return true;
        }
        return false;
    }

private:
    std::string_view m_text;
    size_t m_close{std::string_view::npos};
    size_t m_comma{std::string_view::npos};
};

// An unreadable colour gives white, so that one bad group does not stop the rest of the text.
Color parseColor(std::string_view text)
{
    try {
        return Color(text);
    } catch (const std::exception&) {
        return Color::white;
    }
}

} // namespace

void UIWidget::initText()
{
    // The other text members start as their initialisers give them (the
    // runs' base colour is the widget colour, white). The text's coordinates
    // buffer is made by the first draw: most widgets never draw a text.
    m_font = g_fonts.getDefaultWidgetFont();
}

// Runs, coloured coordinates and text events go together, as all of them describe places in a text
// that is about to be replaced.
void UIWidget::clearTextRuns()
{
    m_textColors.clear();
    m_drawTextColors.clear();
    m_colorCoordsBuffer.clear();
    if (TextEventPart* part = m_textEventPart.find())
        part->events.clear();
}

void UIWidget::setText(const std::string& text, bool noLuaEvent)
{
    // Copied first because the argument can be m_text itself, as in setTextOnlyUpperCase, and
    // m_text is moved from below.
    std::string copy = text;
    if (hasProp(PropTextOnlyUpperCase))
        stdext::toupper(copy);
    // An equal text is skipped only when it has no colour runs; otherwise the call still has to
    // remove them.
    if (copy == m_text && m_textColors.empty())
        return;
    clearTextRuns();
    const std::string oldText = std::move(m_text);
    m_text = std::move(copy);
    // A widget of a document takes its node's white-space rules, and its
    // layout runs again; the text is laid out at once all the same.
    if (getHtmlNode() && !isTextEdit())
        applyWhiteSpace();
    updateText();
    onHtmlTextChange();
    if (!noLuaEvent)
        onTextChange(m_text, oldText);
}

// Builds the plain text piece by piece and notes a run for each. "Hi {you, red}!" becomes "Hi
// you!" with runs at 0 in the base colour, at 3 in red and at 6 in the base colour again.
void UIWidget::setColoredText(const std::string& coloredText, bool noLuaEvent)
{
    clearTextRuns();
    if (m_textCoordsBuffer)
        m_textCoordsBuffer->clear();
    const Color base = getColor();
    m_textRunBaseColor = base;
    // Only a guess at the capacity: 400 bytes reserve room for 25 runs.
    m_textColors.reserve(coloredText.size() / 20 + 5);

    std::string result;
    // The size of result before the append is both the run's start and the base for event
    // positions, so both count the text without braces and event tags. Tags are matched within one
    // piece, so an event cannot span two colours.
    const auto appendPiece = [&](std::string_view piece, const Color& color) {
        const std::string extracted = extractTextEvents(std::string(piece), result.size());
        m_textColors.emplace_back(static_cast<int>(result.size()), color);
        result += extracted;
    };
    const std::string_view text = coloredText;
    ColorGroupScanner scanner(text);
    size_t at = 0;
    ColorGroupScanner::Group group{};
    while (scanner.next(at, group)) {
        if (group.begin > at)
            appendPiece(text.substr(at, group.begin - at), base);
        appendPiece(group.text, parseColor(group.color));
        at = group.end;
    }
    if (at < text.size())
        appendPiece(text.substr(at), base);

    // Done after the scan, so that colour words and event tags are matched as they were written.
    if (hasProp(PropTextOnlyUpperCase))
        stdext::toupper(result);
    const std::string oldText = std::move(m_text);
    m_text = std::move(result);
    updateText();
    if (!noLuaEvent)
        onTextChange(m_text, oldText);
}

// Only runs in the old base colour change: white, red, white recoloured to green gives green, red,
// green. A group that named the base colour itself changes as well. Both lists are edited in
// place, so no new wrapping is needed, and the emptied rectangle makes the next draw refill the
// coordinates.
void UIWidget::recolorTextRuns(const Color& color)
{
    if (m_textColors.empty())
        return;
    for (TextColors* runs : {&m_textColors, &m_drawTextColors}) {
        for (auto& [start, runColor] : *runs) {
            if (runColor == m_textRunBaseColor)
                runColor = color;
        }
    }
    m_textRunBaseColor = color;
    m_colorCoordsBuffer.clear();
    m_textCachedScreenCoords = Rect();
}

// Turning this on rewrites the stored text, so turning it off does not bring the lower case back.
// Colour runs are lost either way, since setText clears them.
void UIWidget::setTextOnlyUpperCase(bool upperCase)
{
    setProp(PropTextOnlyUpperCase, upperCase);
    setText(m_text);
}

void UIWidget::setTextAlign(int align)
{
    if (align == m_textAlign)
        return;
    m_textAlign = align;
    updateText();
}

void UIWidget::setTextOffset(const Point& offset)
{
    if (offset == m_textOffset)
        return;
    m_textOffset = offset;
    updateText();
}

void UIWidget::setTextProp(uint64_t bit, bool on)
{
    if (hasProp(bit) == on)
        return;
    setProp(bit, on);
    updateText();
}

void UIWidget::setTextWrap(bool wrap) { setTextProp(PropTextWrap, wrap); }
void UIWidget::setTextVerticalAutoResize(bool autoResize) { setTextProp(PropTextVerticalAutoResize, autoResize); }
void UIWidget::setTextHorizontalAutoResize(bool autoResize) { setTextProp(PropTextHorizontalAutoResize, autoResize); }

void UIWidget::setTextAutoResize(bool autoResize)
{
    if (hasProp(PropTextVerticalAutoResize) == autoResize && hasProp(PropTextHorizontalAutoResize) == autoResize)
        return;
    // Sets both bits in one step, so the text is laid out once and not once for each direction.
    setProp(PropTextVerticalAutoResize | PropTextHorizontalAutoResize, autoResize);
    updateText();
}

void UIWidget::setTextOverflowLength(uint16_t length)
{
    m_textOverflowLength = length;
    updateText();
}

void UIWidget::setTextOverflowCharacter(const std::string& character)
{
    m_textOverflowCharacter = character;
    updateText();
}

std::string UIWidget::getFont() const
{
    return m_font ? m_font->getName() : std::string();
}

void UIWidget::setFont(const std::string& fontName)
{
    m_font = g_fonts.getFont(fontName);
    // Forgets the file, so that a later setStroke goes by the new font's name and does not load
    // the old file again.
    if (TrueTypePart* trueType = m_trueTypePart.find()) {
        trueType->file.clear();
        trueType->baseName.clear();
        trueType->size = 0;
    }
    updateHtmlTextSize();
    updateText();
    onFontChange(fontName);
    onHtmlTextChange();
}

void UIWidget::setFontScale(float scale)
{
    // The scale multiplies text sizes into integers and divides the drawn
    // rectangle: zero, a negative, a huge or no number overflows them.
    constexpr float MaxFontScale = 100.0f;
    // Written as a negated range because every comparison with NaN is false, so NaN is refused
    // here too.
    if (!(scale > 0.0f && scale <= MaxFontScale)) {
        g_logger.warning("Widget '{}': the font scale {} is refused, a scale lies above 0 and at most {}", getId(),
                         scale, MaxFontScale);
        return;
    }
    m_fontScale = scale;
    m_textCachedScreenCoords = Rect();
    updateText();
}

void UIWidget::setTTFFont(const std::string& file, int size, int strokeWidth, const Color& strokeColor)
{
    // The name is made from file, size and outline, so a font already imported with the same four
    // values is reused. A failed import returns before anything is changed, and the widget keeps
    // its font.
    const std::string key = TTFLoader::fontName(file, size, strokeWidth, strokeColor);
    if (!g_fonts.fontExists(key) && g_fonts.importTTF(file, size, strokeWidth, strokeColor).empty()) {
        g_logger.error("Failed to load TTF font: {}", file);
        return;
    }
    TrueTypePart& trueType = m_trueTypePart.edit();
    trueType.strokeWidth = strokeWidth;
    trueType.strokeColor = strokeColor;
    trueType.file = file;
    trueType.size = size;
    trueType.baseName = TTFLoader::baseName(file);
    m_font = g_fonts.getFont(key);
    updateHtmlTextSize();
    updateText();
    onFontChange(file);
    onHtmlTextChange();
}

// The outline is part of the font, so a new one means another font. It is loaded from the
// remembered file or, failing that, from the file and size read out of the font's name; if neither
// works, the values are only stored.
void UIWidget::setStroke(int width, const Color& color)
{
    if (!m_font) {
        m_trueTypePart.edit().strokeWidth = width;
        m_trueTypePart.edit().strokeColor = color;
        return;
    }
    if (const TrueTypePart& trueType = m_trueTypePart.get(); !trueType.file.empty() && trueType.size > 0) {
        // A copy: the font's setter rewrites the name it is given.
        const std::string file = trueType.file;
        setTTFFont(file, trueType.size, width, color);
        return;
    }
    // A TrueType font set by name: "<file>_<size>" with an outline part.
    std::string name = m_font->getName();
    // From "body_12_s1" the outline part is cut off, and the last underscore then splits "body_12"
    // into the file "body" and the size 12.
    if (const size_t stroke = name.find("_s"); stroke != std::string::npos)
        name.erase(stroke);
    const size_t underscore = name.rfind('_');
    int size = 0;
    const std::string digits = underscore == std::string::npos ? std::string() : name.substr(underscore + 1);
    // Nine digits at most keep std::stoi within the range of an int.
    const bool numeric = !digits.empty() && digits.size() <= 9 &&
                         std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!numeric) {
        m_trueTypePart.edit().strokeWidth = width;
        m_trueTypePart.edit().strokeColor = color;
        return;
    }
    size = std::stoi(digits);
    setTTFFont(name.substr(0, underscore), size, width, color);
}

void UIWidget::updateText()
{
    // Comes first because parsing takes the tags out of m_text, which the steps below measure and
    // copy. Events already found, as by setColoredText, are kept.
    if (hasEventListener(Fw::EventTextClick | Fw::EventTextHover) && m_textEventPart.get().events.empty())
        parseTextEvents();
    // Copied anew on each pass, since wrapText is handed this list and must start from the runs of
    // the unwrapped text.
    m_drawTextColors = m_textColors;

    std::string source;
    const size_t length = m_text.size();
    // With a limit of 10 and the mark "...", a text of 30 bytes keeps 7 and ends up 10 long, while
    // one of exactly 10 stays whole. A limit of 0 means no limit.
    if (m_textOverflowLength != 0 && m_textOverflowLength < length) {
        // Unsigned, as the cut has always been: a mark longer than the
        // limit keeps the whole text and still gets the mark.
        const size_t keep = std::min(length, static_cast<size_t>(m_textOverflowLength) - m_textOverflowCharacter.size());
        source = m_text.substr(0, keep) + m_textOverflowCharacter;
    } else {
        source = m_text;
    }

    const Rect& rect = getRect();
    if (hasProp(PropTextWrap) && rect.isValid() && m_font)
        m_drawText = m_font->wrapText(source, getWidth() - m_textOffset.x, getTextWrapOptions(), &m_drawTextColors);
    else
        m_drawText = std::move(source);

    if (m_font)
        m_font->calculateGlyphsPositions(m_drawText, m_textAlign, m_glyphPositions, &m_textSize);

    const bool autoResize = hasProp(PropTextHorizontalAutoResize | PropTextVerticalAutoResize);
    if (!rect.isValid() || autoResize) {
        // A scale below 1 counts as 1 here, so small text does not shrink the widget. With
        // paddings of 2 and 2, a text 50 wide, no offset and a scale of 1.5, the width is 81.
        const float scale = std::max(m_fontScale, 1.0f);
        int width = getWidth();
        int height = getHeight();
        // With wrapping on, a positive width is left alone, because the line breaks were derived
        // from it.
        if (width <= 0 || (hasProp(PropTextHorizontalAutoResize) && !hasProp(PropTextWrap)))
            width = static_cast<int>((getPaddingLeft() + getPaddingRight() + m_textSize.width() + m_textOffset.x) * scale);
        if (height <= 0 || hasProp(PropTextVerticalAutoResize))
            height = static_cast<int>((getPaddingTop() + getPaddingBottom() + m_textOffset.y + m_textSize.height()) * scale);
        setRect(Rect(rect.topLeft(), Size(width, height)));
    }

    m_textCachedScreenCoords = Rect();
    repaint();
}

// Sizes both directions whatever the auto-resize options say. It relies on the text size measured
// by the last updateText.
bool UIWidget::resizeToText()
{
    const float scale = std::max(m_fontScale, 1.0f);
    const int width = static_cast<int>((getPaddingLeft() + getPaddingRight() + m_textSize.width() + m_textOffset.x) * scale);
    const int height = static_cast<int>((m_textSize.height() + m_textOffset.y + getPaddingBottom() + getPaddingTop()) * scale);
    return setRect(Rect(getRect().topLeft(), Size(width, height)));
}

void UIWidget::drawText(const Rect& screenRect)
{
    if (m_drawText.empty() || getColor().a() == 0.0f || !m_font)
        return;
    // Coordinates built for another atlas region no longer fit the texture; updateText empties the
    // cached rectangle, so they are filled again below.
    if (const void* region = m_font->getAtlasRegion(); region != m_textCachedAtlasRegion) {
        m_textCachedAtlasRegion = region;
        updateText();
    }
    const float scale = m_fontScale;
    if (!m_textCoordsBuffer) {
        m_textCoordsBuffer = std::make_shared<CoordsBuffer>();
        m_textCachedScreenCoords = Rect();
    }
    if (screenRect != m_textCachedScreenCoords) {
        m_textCachedScreenCoords = screenRect;
        Rect drawRect = screenRect;
        Point offset = m_textOffset;
        if (scale != 1.0f) {
            // Drawn at the scale by the pool: the rectangle shrinks to match.
            const auto unscale = [scale](int v) { return static_cast<int>(v - v * (1.0f - 1.0f / scale)); };
            drawRect = Rect::fromEdges(unscale(drawRect.left()), unscale(drawRect.top()), unscale(drawRect.right()),
                                       unscale(drawRect.bottom()));
            offset = Point(unscale(offset.x), unscale(offset.y));
        }
        drawRect.translate(offset);
        // Has to precede the fill, which reads the glyph positions that this call computes again.
        if (hasEventListener(Fw::EventTextClick | Fw::EventTextHover))
            layoutTextGlyphs();
        if (m_drawTextColors.empty())
            m_font->fillTextCoords(*m_textCoordsBuffer, m_drawText, m_textSize, m_textAlign, drawRect, m_glyphPositions);
        else
            m_font->fillTextColorCoords(m_colorCoordsBuffer, m_drawText, m_drawTextColors, m_textSize, m_textAlign,
                                        drawRect, m_glyphPositions);
        // The pool's scale factor only informs; the glyphs themselves are
        // scaled back onto the screen rectangle at the smaller size.
        if (scale != 1.0f) {
            m_textCoordsBuffer->scaleVertices(scale);
            for (const auto& [color, coords] : m_colorCoordsBuffer)
                coords->scaleVertices(scale);
        }
    }

    g_drawPool.setScaleFactor(scale);
    g_drawPool.setDrawOrder(getDrawOrder(Fw::TextLayer));
    if (m_drawTextColors.empty()) {
        g_drawPool.addTexturedCoordsBuffer(m_font->getTexture(), m_textCoordsBuffer, getColor());
    } else {
        for (const auto& [color, coords] : m_colorCoordsBuffer)
            g_drawPool.addTexturedCoordsBuffer(m_font->getTexture(), coords, color);
    }
    // Scale factor and draw order are state of the shared pool, so they are put back before
    // anything else is drawn.
    g_drawPool.resetDrawOrder();
    g_drawPool.setScaleFactor(1.0f);

    if (m_textEventPart.get().underline && m_textEventPart.get().underline->getVertexCount() > 0)
        g_drawPool.addTexturedCoordsBuffer(nullptr, m_textEventPart.get().underline, getColor());
}

// Each run of white space becomes one space, and the ends are trimmed: "  a \t b\nc " gives "a b
// c", or "a b\nc" when line breaks are kept.
void UIWidget::collapseWhiteSpace(bool keepLineBreaks)
{
    std::string result;
    result.reserve(m_text.size());
    bool inRun = false;
    for (const char c : m_text) {
        if (c == '\n' && keepLineBreaks) {
            result.push_back('\n');
            // A kept line break ends the run, so blanks on both sides of it leave one space each.
            inRun = false;
            continue;
        }
        const bool white = c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
        if (!white) {
            result.push_back(c);
            inRun = false;
        } else if (!inRun) {
            result.push_back(' ');
            inRun = true;
        }
    }
    // Kept line breaks are not trimmed either: "\n a " becomes "\n a".
    const std::string_view trim = keepLineBreaks ? " \t\r\f\v" : " \t\r\n\f\v";
    const size_t first = result.find_first_not_of(trim);
    if (first == std::string::npos) {
        m_text.clear();
        return;
    }
    m_text = result.substr(first, result.find_last_not_of(trim) - first + 1);
}

void UIWidget::onTextChange(const std::string& text, const std::string& oldText)
{
    // Texts can be set before Lua is up; the handler is then skipped.
    if (g_lua.isInitialized())
        callLuaField("onTextChange", text, oldText);
}

void UIWidget::onFontChange(const std::string& font)
{
    if (g_lua.isInitialized())
        callLuaField("onFontChange", font);
}
