#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/bitmapfont.h"
#include "graphics/coordsbuffer.h"
#include "ui/uitexteventtags.h"
#include "ui/uiwidget.h"

// Text events: "[text-event]...[/text-event]" regions of a widget's text.
// The text comes from the server (chat), so the tags are found with plain
// find loops that remember the next closing tag and line break, linear in
// the text.

namespace {

// The shortest region between an opening and a closing tag that holds no
// line break, leftmost first: what "\[text-event\](.*?)\[/text-event\]"
// finds.
class TextEventScanner
{
public:
    struct Match
    {
        size_t begin;
        size_t end;
        std::string_view text;
    };

    explicit TextEventScanner(std::string_view text) : m_text(text) {}

    bool next(size_t from, Match& match)
    {
        for (size_t open = m_text.find(TextEventOpenTag, from); open != std::string_view::npos;
             open = m_text.find(TextEventOpenTag, open + 1)) {
            const size_t inner = open + TextEventOpenTag.size();
            if (m_close < inner)
                m_close = m_text.find(TextEventCloseTag, inner);
            if (m_close == std::string_view::npos)
                return false;
            if (m_lineBreak < inner)
                m_lineBreak = m_text.find_first_of("\r\n", inner);
            if (m_lineBreak < m_close)
                continue;
            match = {open, m_close + TextEventCloseTag.size(), m_text.substr(inner, m_close - inner)};
            return true;
        }
        return false;
    }

private:
    std::string_view m_text;
    // The first closing tag and line break at or after the last region start.
    size_t m_close{0};
    size_t m_lineBreak{0};
};

// For each byte position of the text its position in the wrapped text,
// which holds the text's bytes in order with line breaks and hyphens put
// in and optional breaks left out; one more entry for the end.
std::vector<size_t> mapTextPosToWrapped(std::string_view text, std::string_view wrapped)
{
    std::vector<size_t> map(text.size() + 1, wrapped.size());
    size_t j = 0;
    for (size_t i = 0; i < text.size();) {
        if (j < wrapped.size() && text[i] == wrapped[j]) {
            map[i++] = j++;
        } else if (j < wrapped.size() && (wrapped[j] == '\n' || wrapped[j] == '-')) {
            ++j;
        } else {
            map[i++] = std::min(j, wrapped.size());
        }
    }
    return map;
}

} // namespace

std::string UIWidget::extractTextEvents(const std::string& piece, size_t base)
{
    if (piece.size() < TextEventOpenTag.size() || piece.find(TextEventOpenTag) == std::string::npos)
        return piece;

    // The removal tells where the begin and end of each event's text land,
    // so an event covers what is drawn of its text even where the removal
    // takes out more than the event's own tags and flag.
    std::vector<size_t> bounds;
    std::vector<bool> flags;
    bounds.reserve(10);
    flags.reserve(5);
    TextEventScanner scanner(piece);
    TextEventScanner::Match match{};
    size_t from = 0;
    while (scanner.next(from, match)) {
        std::string_view text = match.text;
        flags.push_back(stripTextEventFlag(text));
        const auto begin = static_cast<size_t>(text.data() - piece.data());
        bounds.push_back(begin);
        bounds.push_back(begin + text.size());
        from = match.end;
    }
    std::string drawn = removeTextEventTags(piece, bounds);

    m_textEventPart.edit().events.reserve(m_textEventPart.edit().events.size() + flags.size());
    for (size_t i = 0; i < flags.size(); ++i) {
        const size_t start = bounds[2 * i];
        const size_t end = bounds[2 * i + 1];
        m_textEventPart.edit().events.push_back({drawn.substr(start, end - start), static_cast<int64_t>(base + start),
                                static_cast<int64_t>(base + end), flags[i]});
    }
    return drawn;
}

void UIWidget::parseTextEvents()
{
    const std::string source = std::move(m_text);
    m_text.clear();
    if (TextEventPart* part = m_textEventPart.find())
        part->events.clear();
    TextEventScanner scanner(source);
    TextEventScanner::Match match{};
    size_t from = 0;
    while (scanner.next(from, match)) {
        m_text.append(source, from, match.begin - from);
        std::string_view text = match.text;
        const bool flagged = stripTextEventFlag(text);
        const auto start = static_cast<int64_t>(m_text.size());
        m_textEventPart.edit().events.push_back({std::string(text), start, start + static_cast<int64_t>(text.size()), flagged});
        m_text += text;
        from = match.end;
    }
    m_text.append(source, from);
}

void UIWidget::onTextEventListenerChange(int bits, bool on)
{
    // Both listeners share the regions; one of them alone starts or ends them.
    if (bits != Fw::EventTextClick && bits != Fw::EventTextHover)
        return;
    if (on) {
        if (m_textEventPart.get().events.empty()) {
            updateText();
            layoutTextGlyphs();
        }
        return;
    }
    // The events go with their last listener.
    m_textEventPart.reset();
}

void UIWidget::layoutTextGlyphs()
{
    const Rect& rect = getRect();
    if (rect.left() > rect.right() || rect.top() > rect.bottom() || !m_font)
        return;
    const bool autoResize = hasProp(PropTextHorizontalAutoResize | PropTextVerticalAutoResize);
    Size textSize(-1, -1);
    const auto measure = [&] {
        m_font->calculateGlyphsPositions(m_drawText, m_textAlign, m_glyphPositions, &textSize);
        m_textEventPart.edit().glyphRects.resize(m_drawText.size(), Rect());
        if (autoResize)
            textSize = Size(textSize.width() + m_textOffset.x + getPaddingRight() + getPaddingLeft(),
                            textSize.height() + m_textOffset.y + getPaddingTop() + getPaddingBottom());
    };
    measure();

    if (autoResize) {
        const int width = hasProp(PropTextHorizontalAutoResize) && !hasProp(PropTextWrap) ? textSize.width() : getWidth();
        const int height = hasProp(PropTextVerticalAutoResize) ? textSize.height() : getHeight();
        // The resize runs the widget's layout and its handlers, which may set
        // another text (and size the widget to it): that one is placed.
        const std::string laidOut = m_drawText;
        setRect(Rect(rect.topLeft(), Size(width, height)));
        if (m_drawText != laidOut)
            measure();
    }
    const size_t n = m_drawText.size();

    const Rect& placed = getRect();
    const int left = placed.left() + getPaddingLeft();
    const int right = placed.right() - getPaddingRight();
    const int top = placed.top() + getPaddingTop();
    const int bottom = placed.bottom() - getPaddingBottom();
    const Size* sizes = m_font->getGlyphsSize();
    int dy = 0;
    if (m_textAlign & Fw::AlignBottom)
        dy = bottom - top - textSize.height() + 1;
    else if (m_textAlign & Fw::AlignVerticalCenter)
        dy = (bottom - top - textSize.height() + 1) / 2;
    int dx = 0;
    if (m_textAlign & Fw::AlignRight)
        dx = right - left - textSize.width() + 1;
    else if (m_textAlign & Fw::AlignHorizontalCenter)
        dx = (right - left - textSize.width() + 1) / 2;

    for (size_t i = 0; i < n; ++i) {
        Rect& glyph = m_textEventPart.edit().glyphRects[i];
        glyph = Rect::fromEdges(glyph.left(), glyph.top(), glyph.left() - 1, glyph.top() - 1);
        const auto byte = static_cast<unsigned char>(m_drawText[i]);
        if (byte < 32)
            continue;
        const int gx = m_glyphPositions[i].x + dx;
        const int gy = m_glyphPositions[i].y + dy;
        const int gr = gx + sizes[byte].width() - 1;
        const int gb = gy + sizes[byte].height() - 1;
        if (left + gr >= left && left + gx <= right && top + gb >= top && top + gy <= bottom)
            glyph = Rect::fromEdges(left + gx, top + gy, std::min(left + gr, right), std::min(top + gb, bottom));
    }
    updateTextEventAreas(m_textEventPart.get().glyphRects);
}

void UIWidget::underlineArea(const Rect& area)
{
    // Dots of 2 × 2 every 4 pixels along the bottom edge.
    for (int x = area.left(); x <= area.right(); x += 4)
        m_textEventPart.get().underline->addRect(Rect::fromEdges(x, area.bottom() - 1, std::min(x + 1, area.right()), area.bottom()));
}

void UIWidget::updateTextEventAreas(const std::vector<Rect>& glyphRects)
{
    if (TextEventPart* part = m_textEventPart.find()) {
        part->areas.clear();
        if (part->underline)
            part->underline->clear();
    }
    if (glyphRects.empty() || m_textEventPart.get().events.empty())
        return;
    TextEventPart& part = m_textEventPart.edit();
    if (!part.underline)
        part.underline = std::make_shared<CoordsBuffer>();

    std::vector<TextEvent> events = m_textEventPart.get().events;
    if (hasProp(PropTextWrap) && getRect().isValid() && m_drawText != m_text) {
        const std::vector<size_t> map = mapTextPosToWrapped(m_text, m_drawText);
        const auto length = static_cast<int64_t>(m_text.size());
        const auto drawn = static_cast<int64_t>(m_drawText.size());
        for (TextEvent& event : events) {
            const int64_t start = std::clamp<int64_t>(event.start, 0, length);
            const int64_t end = std::clamp<int64_t>(event.end, 0, length);
            if (start < end) {
                event.start = std::min(static_cast<int64_t>(map[start]), drawn);
                event.end = std::min(static_cast<int64_t>(map[end]), drawn);
            } else {
                event.start = event.end = 0;
            }
        }
    }

    const auto count = static_cast<int64_t>(glyphRects.size());
    for (const TextEvent& event : events) {
        const int64_t start = std::clamp<int64_t>(event.start, 0, count);
        const int64_t end = std::clamp<int64_t>(event.end, 0, count);
        Rect area;
        bool lineStart = true;
        const auto close = [&] {
            if (area.right() >= area.left() && area.bottom() >= area.top()) {
                m_textEventPart.edit().areas.emplace_back(area, event.text);
                if (!event.flagged)
                    underlineArea(area);
            }
            area = Rect();
        };
        for (int64_t i = start; i < end; ++i) {
            const size_t at = static_cast<size_t>(i);
            if (at < m_drawText.size() && m_drawText[at] == '\n') {
                close();
                lineStart = true;
                continue;
            }
            const Rect& glyph = glyphRects[at];
            if (lineStart) {
                area = glyph;
                lineStart = false;
            } else {
                area.setRight(area.right() + glyph.width());
            }
        }
        close();
    }
}

std::string UIWidget::getTextByPos(const Point& point) const
{
    for (const auto& [area, text] : m_textEventPart.get().areas) {
        if (area.contains(point))
            return text;
    }
    return {};
}
