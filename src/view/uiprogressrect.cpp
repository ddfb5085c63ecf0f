/*
 * Runs a timed or hand-set percentage and paints the part still to come as triangles. start()
 * notes the clock and calls update(), which works out the elapsed time, raises the Lua events and
 * books one further event at a time until the duration is reached. stop() cancels the pending
 * event and leaves the last elapsed time for getTimeElapsed() to answer.
 */
#include "view/uiprogressrect.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/clock.h"
#include "events/eventdispatcher.h"
#include "graphics/drawpoolmanager.h"
#include "kzml/kzmlnode.h"
#include "lua/luacalls.h"

UIProgressRect::~UIProgressRect() { stop(); }

void UIProgressRect::setPercent(float percent)
{
    percent = std::clamp(percent, 0.0f, 100.0f);
    if (percent == m_percent)
        return;
    m_percent = percent;
    repaint();
}

void UIProgressRect::start()
{
    // Cancels the event of an earlier run, so a restart does not leave two chains of updates
    // going.
    stop();
    // Nothing to time: both events are raised at once, and the timer is never marked as running.
    if (m_duration == 0) {
        setPercent(100);
        if (m_showTime)
            setText("");
        callLuaField("onProgressUpdate", m_percent, 0u, 0u);
        callLuaField("onProgressFinish");
        return;
    }
    m_running = true;
    m_startTime = g_clock.millis();
    m_elapsed = 0;
    setPercent(0);
    if (m_showTime)
        setText("");
    update();
}

void UIProgressRect::update()
{
    if (!m_running)
        return;
    // The update reads the frame clock; a clock set back counts as no time.
    const int64_t since = std::max<int64_t>(0, g_clock.millis() - m_startTime);
    // Capped at the duration, so the last step lands on exactly 100. With 250 ms and updates at 0,
    // 100, 200 and 300 the percent goes 0, 40, 80, 100.
    m_elapsed = static_cast<uint32_t>(std::min<int64_t>(m_duration, since));
    // The duration can be set to 0 during a run; that counts as complete instead of dividing by
    // zero, and the branch below then finishes the run.
    setPercent(m_duration == 0 ? 100.0f : static_cast<float>(m_elapsed) * 100.0f / static_cast<float>(m_duration));
    const uint32_t remaining = m_duration > m_elapsed ? m_duration - m_elapsed : 0;
    if (m_showTime)
        updateText(remaining);
    callLuaField("onProgressUpdate", m_percent, remaining, m_elapsed);
    if (m_elapsed < m_duration) {
        scheduleNextUpdate();
    } else {
        // Stopped before the event is raised, so a handler finds the timer idle and may call
        // start() again.
        stop();
        callLuaField("onProgressFinish");
    }
}

void UIProgressRect::scheduleNextUpdate()
{
    // A weak hold: a pending update must not keep a widget alive (it would
    // run on, raising its events, long after nothing shows it).
    std::weak_ptr<UIProgressRect> weakSelf = std::static_pointer_cast<UIProgressRect>(static_self_cast());
    m_updateEvent = g_dispatcher.scheduleEvent([weakSelf] {
        const auto self = weakSelf.lock();
        if (!self)
            return;
        // This event has fired, so it is forgotten first; update() may store the next one here,
        // and stop() has no spent event to cancel.
        self->m_updateEvent = nullptr;
        if (self->isDestroyed()) {
            self->stop();
            return;
        }
        self->update();
    }, UpdateInterval);
}

void UIProgressRect::stop()
{
    if (m_updateEvent) {
        m_updateEvent->cancel();
        m_updateEvent = nullptr;
    }
    if (m_running) {
        // The duration may have been shortened since the last update, so the kept time is cut to
        // it.
        m_elapsed = std::min(m_elapsed, m_duration);
        m_running = false;
    }
}

void UIProgressRect::showTime(bool show)
{
    if (show == m_showTime)
        return;
    m_showTime = show;
    if (!show)
        setText("");
    else if (m_running)
        updateText(m_duration > m_elapsed ? m_duration - m_elapsed : 0);
}

void UIProgressRect::showProgress(bool show)
{
    if (show == m_showProgress)
        return;
    m_showProgress = show;
    repaint();
}

uint32_t UIProgressRect::getTimeElapsed() const
{
    // A stopped timer answers the time of its last update; a running one reads the clock, so it
    // can be ahead of the text and percent last shown.
    if (!m_running)
        return std::min(m_duration, m_elapsed);
    const int64_t since = std::max<int64_t>(0, g_clock.millis() - m_startTime);
    return static_cast<uint32_t>(std::min<int64_t>(m_duration, since));
}

std::string UIProgressRect::formatRemaining(uint32_t remainingMillis)
{
    if (remainingMillis == 0)
        return {};
    // The unit step is chosen before rounding: 9960 ms is below ten seconds and gives "10.0s",
    // while 10000 ms gives "10s".
    const float seconds = static_cast<float>(remainingMillis) / 1000.0f;
    if (seconds >= 10)
        return fmt::format("{:.0f}s", seconds);
    if (seconds >= 1)
        return fmt::format("{:.1f}s", seconds);
    return fmt::format("{:.2f}s", seconds);
}

void UIProgressRect::updateText(uint32_t remainingMillis)
{
    if (m_showTime)
        setText(formatRemaining(remainingMillis));
}

void UIProgressRect::drawSelf(DrawPoolType drawPane)
{
    if (drawPane != DrawPoolType::FOREGROUND)
        return;
    const Rect& rect = getRect();
    if (m_showProgress)
        drawWedges(getPaddingRect());
    drawImage(rect);
    drawBorder(rect);
    drawIcon(rect);
    drawText(rect);
}

// Up to five triangles from the centre cover what is not done yet, each
// wedge's moving corner advancing with the percent inside it.
void UIProgressRect::drawWedges(const Rect& r)
{
    const int x1 = r.left();
    const int y1 = r.top();
    const int x2 = r.right();
    const int y2 = r.bottom();
    const Point centre((x1 + x2) / 2, (y1 + y2) / 2);
    const float p = m_percent;
    const Color& color = getBackgroundColor();
    // Whole percents done within a wedge that begins at `start`; 0 before it is reached, which
    // leaves that wedge at full size.
    const auto inside = [p](float start) { return std::max(0.0f, std::trunc(p - start)); };
    const auto whole = [](float value) { return static_cast<int>(std::trunc(value)); };

    // The limits are where the sweep passes a corner: each half of the top side takes 12.5
    // percent, each other side 25. A wedge wholly swept is skipped, the later ones are still drawn
    // whole.
    if (p < 12.5f) {
        const float k = inside(0);
        const int halfWidth = x2 - (x2 - x1) / 2 - x1;
        g_drawPool.addFilledTriangle(centre, Point(x2 + 1, y1), Point(centre.x - whole(halfWidth * k / -12.5f), y1), color);
    }
    if (p < 37.5f) {
        // At 20 percent k is 7, from 7.5 cut down; on a rectangle with y2 - y1 = 100 the moving
        // corner then stands 28 below the top.
        const float k = inside(12.5f);
        g_drawPool.addFilledTriangle(centre, Point(x2 + 1, y2 + 1), Point(x2 + 1, y1 - whole(k * (y2 - y1) / -25.0f)), color);
    }
    if (p < 62.5f) {
        const float k = inside(37.5f);
        g_drawPool.addFilledTriangle(centre, Point(x1, y2 + 1), Point(x2 - whole(k * (x2 - x1) / 25.0f) + 1, y2 + 1), color);
    }
    if (p < 87.5f) {
        const float k = inside(62.5f);
        g_drawPool.addFilledTriangle(centre, Point(x1, y1), Point(x1, y2 - whole(k * (y2 - y1) / 25.0f) + 1), color);
    }
    if (p < 100.0f) {
        // The last wedge closes along the left half of the top side, its corner moving from x1
        // towards the centre.
        const float k = inside(87.5f);
        g_drawPool.addFilledTriangle(centre, Point(centre.x, y1), Point(x1 - whole(k * ((x2 - x1) / 2) / -12.5f), y1), color);
    }
}

void UIProgressRect::onStyleApply(const std::string& styleName, const KZMLNodePtr& styleNode)
{
    UIWidget::onStyleApply(styleName, styleNode);
    for (const KZMLNodePtr& node : styleNode->children()) {
        const std::string_view tag = node->tag();
        if (tag == "percent")
            setPercent(node->value<float>());
        else if (tag == "duration")
            setDuration(node->value<uint32_t>());
        else if (tag == "show-time")
            showTime(node->value<bool>());
        else if (tag == "show-progress")
            showProgress(node->value<bool>());
    }
}
