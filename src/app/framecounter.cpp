#include "app/framecounter.h"

#include <algorithm>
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
        // Ends about a millisecond before the frame's slot; wraps like the
        // 32-bit clock values it is made of.
        const uint32_t slotEnd = static_cast<uint32_t>(m_lastFrame) + 1000000u / limit;
        const auto wait = static_cast<int32_t>(slotEnd - static_cast<uint32_t>(Clock::realMicros()) - 1000u);
        if (wait > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(std::min(wait, 1000000)));
    }

    m_lastFrame = Clock::realMicros();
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
