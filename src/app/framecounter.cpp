#include "app/framecounter.h"

#include <chrono>
#include <thread>

#include "core/clock.h"

FrameCounter::FrameCounter(uint16_t targetFps) :
    m_targetFps(targetFps),
    m_lastSecond(static_cast<uint32_t>(Clock::realMillis())),
    m_lastFrame(Clock::realMicros())
{
}

void FrameCounter::resetLastFrame()
{
    m_lastFrame = Clock::realMicros();
}

bool FrameCounter::update()
{
    const uint16_t target = getTargetFps();
    const uint16_t limit = target != 0 ? target : getMaxFps();
    if (limit != 0) {
        // Each frame ends on an absolute deadline, one period after the last
        // one, so a late wake-up is made up by the next frame and the rate is
        // the limit itself. (The Linux form: a sleep here overshoots by tens of
        // microseconds, not by milliseconds, so no lead before the slot's end
        // is needed.) A counter more than one period behind, after a stall or
        // a change of limit, starts again from now instead of racing to catch up.
        const int64_t period = 1000000 / limit;
        const int64_t deadline = m_lastFrame + period;
        const int64_t now = Clock::realMicros();
        if (now - deadline > period) {
            m_lastFrame = now;
        } else {
            if (deadline > now)
                std::this_thread::sleep_for(std::chrono::microseconds(deadline - now));
            m_lastFrame = deadline;
        }
    } else {
        m_lastFrame = Clock::realMicros();
    }

    ++m_frames;

    const auto now = static_cast<uint32_t>(Clock::realMillis());
    if (m_frames != getFps() && now - m_lastSecond > 1000) {
        m_fps.store(m_frames, std::memory_order_relaxed);
        m_lastSecond = now;
        m_frames = 0;
        return true;
    }
    return false;
}
