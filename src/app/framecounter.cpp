#include "app/framecounter.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

#include <sys/prctl.h>

#include "core/clock.h"

namespace {

// How much a frame may be shortened by to make up for a late one (at most
// an eighth of its period): a late frame is made up a little per frame, so
// the rate stays the limit without a short frame after each long one.
constexpr int64_t MaxCatchUpMicros = 500;
constexpr int64_t CatchUpShare = 8;

// Sleeps until a point of Clock::realMicros. The thread's timer slack is one
// nanosecond: the default 50 microseconds would add to every wake-up.
void sleepUntil(int64_t micros)
{
    thread_local const bool precise = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
    (void)precise;
    // Absolute on the monotonic clock that Clock reads: a preemption before
    // the call does not lengthen the sleep. That clock is read first, so a
    // preemption between the two reads can only wake it early, and then it
    // sleeps again.
    while (true) {
        timespec until{};
        clock_gettime(CLOCK_MONOTONIC, &until);
        const int64_t left = micros - Clock::realMicros();
        if (left <= 0)
            return;
        const int64_t nanos = until.tv_nsec + left * 1000;
        until.tv_sec += static_cast<time_t>(nanos / 1000000000);
        until.tv_nsec = static_cast<long>(nanos % 1000000000);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
        }
    }
}

} // namespace

FrameCounter::FrameCounter(uint16_t targetFps) :
    m_targetFps(targetFps),
    m_lastSecond(static_cast<uint32_t>(Clock::realMillis())),
    m_lastFrame(Clock::realMicros()),
    m_lastWake(m_lastFrame)
{
}

void FrameCounter::resetLastFrame()
{
    m_lastFrame = Clock::realMicros();
    m_lastWake = m_lastFrame;
}

bool FrameCounter::update()
{
    const uint16_t target = getTargetFps();
    const uint16_t limit = target != 0 ? target : getMaxFps();
    if (limit != 0) {
        // Each frame ends on an absolute deadline, one period after the last
        // one, so the rate is the limit itself. (The Linux form: a sleep here
        // overshoots by microseconds, not milliseconds, so no lead before the
        // slot's end is needed.) A frame after a late one is shortened by
        // half a millisecond at most: the lateness is made up over the next
        // frames. A counter more than one period behind, after a stall or a
        // change of limit, starts again from now instead of racing to catch up.
        const int64_t period = 1000000 / limit;
        const int64_t deadline = m_lastFrame + period;
        const int64_t now = Clock::realMicros();
        if (now - deadline > period) {
            m_lastFrame = now;
            m_lastWake = now;
        } else {
            const int64_t catchUp = std::min(MaxCatchUpMicros, period / CatchUpShare);
            sleepUntil(std::max(deadline, m_lastWake + period - catchUp));
            m_lastFrame = deadline;
            m_lastWake = Clock::realMicros();
        }
    } else {
        m_lastFrame = Clock::realMicros();
        m_lastWake = m_lastFrame;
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
