/*
 * Composes, times and draws speech bubbles. addMessage queues a line with its expiry time and
 * rebuilds the cached text; a single scheduled event then waits for the front line. When it fires,
 * update drops that line and either recomposes and schedules the next or posts the bubble's
 * removal from the map. setText writes the cached text directly and leaves the queue alone, so a
 * later compose replaces what it set.
 */
#include "world/statictext.h"

#include <algorithm>

#include "core/clock.h"
#include "core/logger.h"
#include "events/eventdispatcher.h"
#include "features/gameconfig.h"
#include "graphics/fontmanager.h"
#include "world/map.h"
#include "world/textsources.h"

namespace {

struct SpeechLook
{
    const char* verb; // null: no first line
    Color color;
};

constexpr Color Speech{239, 239, 0};
constexpr Color Channel{95, 247, 247};
constexpr Color Notice{254, 101, 0};

// The first line and colour of a bubble by message mode; false for a mode
// without one.
bool speechLook(uint8_t mode, SpeechLook& look)
{
    switch (mode) {
        case 1: look = {" says:\n", Speech}; return true;
        case 2: look = {" whispers:\n", Speech}; return true;
        case 3: look = {" yells:\n", Speech}; return true;
        case 10:
        case 51: look = {" says:\n", Channel}; return true;
        case 9:
        case 34:
        case 35:
        case 43:
        case 44: look = {nullptr, Notice}; return true;
        default: return false;
    }
}

// Modes 35 and 43 have no verb in speechLook, yet their lines stay up twice as long, just like
// mode 3.
bool isYelled(uint8_t mode) { return mode == 3 || mode == 35 || mode == 43; }

} // namespace

StaticText::StaticText()
{
    m_cachedText.setFont(g_gameConfig.getStaticTextFont());
    m_cachedText.setAlign(Fw::AlignCenter);
}

bool StaticText::addMessage(const std::string& name, uint8_t mode, const std::string& text)
{
    // The first line fixes the speaker and mode that later lines must match.
    if (!m_messages.empty()) {
        if (name != m_name || mode != m_mode)
            return false;
        if (m_messages.size() >= MaxMessages) {
            // The pending event was timed for the line dropped here. Unless it is cancelled and
            // reset, no event would be scheduled below for the new front line.
            m_messages.pop_front();
            if (m_updateEvent) {
                m_updateEvent->cancel();
                m_updateEvent.reset();
            }
        }
    } else {
        m_name = name;
        m_mode = mode;
    }

    // With 60 ms per character and a minimum of 3000, 100 characters last 6000 ms, or 12000 when
    // yelled. Optimising halves the result after the minimum is applied, so it can end up below
    // that minimum.
    int64_t duration = std::max<int64_t>(int64_t{g_gameConfig.getStaticDurationPerCharacter()} * int64_t(text.size()),
                                          g_gameConfig.getMinStaticTextDuration());
    if (isYelled(mode))
        duration *= 2;
    if (g_textSources.isOptimising())
        duration /= 2;

    m_messages.push_back({text, g_clock.millis() + duration});
    compose();
    // An event already pending waits for the front line, which adding at the back does not change.
    if (!m_updateEvent)
        scheduleUpdate();
    return true;
}

void StaticText::setText(const std::string& text) { m_cachedText.setText(text); }

void StaticText::setFont(const std::string& fontName) { m_cachedText.setFont(g_fonts.getFont(fontName)); }

void StaticText::compose()
{
    std::string text;
    // Starts from the present colour, so an unknown mode keeps it and shows the lines without a
    // first one.
    SpeechLook look{nullptr, m_color};
    if (speechLook(m_mode, look)) {
        m_color = look.color;
        if (look.verb)
            text = m_name + look.verb;
    } else {
        g_logger.warning("Unknown speak type: {}", m_mode);
    }
    for (size_t i = 0; i < m_messages.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += m_messages[i].text;
    }
    m_cachedText.setText(text);
    m_cachedText.wrapText(WrapWidth);
}

// Needs at least one line, and a bubble owned by a shared_ptr for shared_from_this.
void StaticText::scheduleUpdate()
{
    // A line can expire before the one ahead of it; its overdue time then becomes a delay of 0.
    const int64_t delay = std::max<int64_t>(m_messages.front().expireTime - g_clock.millis(), 0);
    // The task holds the bubble: it stays valid until it is off the map.
    m_updateEvent = g_dispatcher.scheduleEvent(
        [self = std::static_pointer_cast<StaticText>(shared_from_this())] {
            // Cleared before update, which may store a new event here; clearing it afterwards
            // would lose that one.
            self->m_updateEvent.reset();
            self->update();
        },
        static_cast<int32_t>(std::min<int64_t>(delay, INT32_MAX)));
}

void StaticText::update()
{
    if (!m_messages.empty())
        m_messages.pop_front();
    if (!m_messages.empty()) {
        compose();
        scheduleUpdate();
        return;
    }
    g_drawDispatcher.post(
        [self = std::static_pointer_cast<StaticText>(shared_from_this())] { g_map.removeStaticText(self); });
}

void StaticText::drawText(const Point& dest, const Rect& parentRect)
{
    const float scale = g_textSources.getStaticTextScale();
    const Size& size = m_cachedText.getTextSize();
    // Edges are inclusive, hence the -1. At scale 1 a text 100 wide at x = 200 spans 170 to 269;
    // at scale 2 the offset of 20 shrinks to 10.
    int left = dest.x - size.width() / 2 + static_cast<int>(20 / scale);
    int right = left + size.width() - 1;
    int bottom = dest.y + static_cast<int>(5 / scale) - 1;
    int top = bottom + 1 - size.height();

    if (scale == 1.0f && hasText() && !parentRect.isNull()) {
        const auto shift = [](int& low, int& high, int by) {
            low += by;
            high += by;
        };
        // Left and top are corrected last, so a text larger than the parent keeps its beginning in
        // view.
        if (right > parentRect.right())
            shift(left, right, parentRect.right() - right);
        if (bottom > parentRect.bottom())
            shift(top, bottom, parentRect.bottom() - bottom);
        if (left < parentRect.left())
            shift(left, right, parentRect.left() - left);
        if (top < parentRect.top())
            shift(top, bottom, parentRect.top() - top);
    }
    m_cachedText.draw(Rect::fromEdges(left, top, right, bottom), m_color);
}
