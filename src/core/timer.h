#pragma once

#include <cstdint>

#include "core/clock.h"

// Stopwatch on the cached program clock; not synchronised.
class Timer
{
public:
    Timer() { restart(); }

    void restart(int32_t shift = 0)
    {
        m_startTicks = g_clock.millis() - shift;
        m_stopped = false;
    }
    void stop() { m_stopped = true; }

    int64_t startTicks() const { return m_startTicks; }
    int64_t ticksElapsed() const { return g_clock.millis() - m_startTicks; }
    bool running() const { return !m_stopped; }

    // True (and restarted) once at least `period` ms have passed.
    bool periodic(uint32_t period)
    {
        if (ticksElapsed() < static_cast<int64_t>(period))
            return false;
        restart();
        return true;
    }

private:
    int64_t m_startTicks{0};
    bool m_stopped{false};
};
