/*
 * Shows a text that rises and fades by its timer, and folds the number of another text into one
 * already showing. onAppear() starts the timer and books the removal from the map; merge() and
 * drawText() both take the age from that timer. A merge replaces the text without restarting the
 * timer, so it does not prolong the life.
 */
#include "world/animatedtext.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "events/eventdispatcher.h"
#include "features/gameconfig.h"
#include "features/gamefeatures.h"
#include "world/map.h"
#include "world/textsources.h"

namespace {

// The text as a 32-bit integer: digits with at most a leading minus sign;
// the empty text is 0.
std::optional<int32_t> readInteger(const std::string& text)
{
    if (text.empty())
        return 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const bool negative = *begin == '-';
    // The text is not empty here, so this matches only a lone minus sign.
    if (text.size() == size_t{negative})
        return std::nullopt;
    for (const char* c = begin + (negative ? 1 : 0); c != end; ++c) {
        if (*c < '0' || *c > '9')
            return std::nullopt;
    }
    int32_t value = 0;
    // Digits that do not fit fail here: "2147483647" is read, "2147483648" is no number.
    const auto [ptr, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

} // namespace

AnimatedText::AnimatedText()
{
    m_cachedText.setFont(g_gameConfig.getAnimatedTextFont());
    m_cachedText.setAlign(Fw::AlignLeft);
}

AnimatedText::AnimatedText(const std::string& text, int colorIndex) : AnimatedText()
{
    setText(text);
    m_color = Color::from8bit(colorIndex, 1);
}

int64_t AnimatedText::lifetime()
{
    const int64_t duration = g_gameConfig.getAnimatedTextDuration();
    return g_textSources.isOptimising() ? duration / 2 : duration;
}

bool AnimatedText::merge(const AnimatedTextPtr& other)
{
    if (!other || other->getColor().rgba() != m_color.rgba())
        return false;
    if (other->getCachedText().getFont() != m_cachedText.getFont())
        return false;
    // The age limit comes from the full configured duration, not from lifetime(): with 1000 ms a
    // text takes merges up to 400 ms.
    if (static_cast<double>(m_timer.ticksElapsed()) > g_gameConfig.getAnimatedTextDuration() / 2.5)
        return false;
    const std::optional<int32_t> mine = readInteger(getText());
    const std::optional<int32_t> theirs = readInteger(other->getText());
    if (!mine || !theirs)
        return false;
    // In 64 bits: two large numbers do not wrap; a sum past 32 bits merges no further.
    setText(std::to_string(int64_t{*mine} + int64_t{*theirs}));
    return true;
}

void AnimatedText::onAppear()
{
    m_timer.restart();
    // The task shares ownership, so the text lives until its removal runs, whoever else lets go of
    // it.
    const auto self = std::static_pointer_cast<AnimatedText>(shared_from_this());
    g_drawDispatcher.scheduleEvent([self] { g_map.removeAnimatedText(self); }, static_cast<int32_t>(lifetime()));
}

void AnimatedText::drawText(const Point& dest, const Rect& visibleRect)
{
    const float s = g_textSources.getAnimatedTextScale();
    const double t = static_cast<double>(m_timer.ticksElapsed());
    const double duration = g_gameConfig.getAnimatedTextDuration();
    const Size& size = m_cachedText.getTextSize();
    const int w = size.width();
    const int h = size.height();

    int x = static_cast<int>(24 / s - 0.5 * w + dest.x);
    // The curve drifts left faster and faster: at the full duration it has moved 8 + 4 = 12 pixels
    // at scale 1.
    if (g_gameFeatures.getFeature(GameFeatures::FeatureAnimatedTextCurve))
        x = static_cast<int>(x - (8 * s * t * t / (duration * duration) + 4 * s * t / duration));
    x += m_offset.x;
    int y = static_cast<int>(8 / s - 48 * s * t / duration + dest.y) + m_offset.y;

    const auto inside = [&](int px, int py) { return visibleRect.contains(Point(px, py)); };
    // Two opposite corners decide: a text that is only partly inside the visible rectangle is not
    // drawn at all.
    if (!inside(x, y) || !inside(x + w - 1, y + h - 1))
        return;

    if (s != 1.0f) {
        // This works out to x / s, cut to a whole pixel: at scale 2 an x of 300 becomes 150.
        x = static_cast<int>(x - x * (1 - 1 / s));
        y = static_cast<int>(y - (1 - 1 / s) * y);
    }

    Color color = m_color;
    // Opaque for the first 1/1.2 of the duration, then a straight fade to 0. With 1000 ms it
    // starts near 833, and at 917 the alpha is about 0.5.
    const double fadeFrom = duration / 1.2;
    if (t > fadeFrom)
        color.setAlpha(static_cast<float>(1 - (t - fadeFrom) / (duration - fadeFrom)));
    m_cachedText.draw(Rect::fromEdges(x, y, x + w - 1, y + h - 1), color);
}
