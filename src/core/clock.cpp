/*
 * Measures steady time from a start instant fixed once per process, and caches it in three units
 * whenever update() runs.
 */
#include "core/clock.h"

#include <chrono>

#include "core/global.h"

namespace
{
    constinit Global<Clock> s_clock;
}

constinit Clock& g_clock = s_clock.object;

namespace
{
    using SteadyClock = std::chrono::steady_clock;

    // Constant-initialised so that readers running before this unit's dynamic
    // initialisation still get a sane start instant.
    constinit std::atomic<int64_t> s_startNanos{0};

    int64_t nowNanos()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch()).count();
    }

    int64_t startNanos()
    {
        int64_t start = s_startNanos.load(std::memory_order_acquire);
        // Zero means not fixed yet. When two threads race here, one exchange wins and the loser
        // finds the winner's instant in expected, so both count from the same start.
        if (start == 0) [[unlikely]] {
            int64_t expected = 0;
            const int64_t now = nowNanos();
            start = s_startNanos.compare_exchange_strong(expected, now, std::memory_order_acq_rel) ? now : expected;
        }
        return start;
    }

    // Fix the start instant during static initialisation.
    [[maybe_unused]] const int64_t FixStart = startNanos();
}

int64_t Clock::realMicros() { return (nowNanos() - startNanos()) / 1000; }

int64_t Clock::realMillis() { return (nowNanos() - startNanos()) / 1000000; }

void Clock::update() { setMicros(realMicros()); }

// Whole milliseconds are cut, not rounded: 2500900 is cached as 2500 milliseconds, while the
// seconds keep the fraction as about 2.5009.
void Clock::setMicros(int64_t micros)
{
    m_micros.exchange(micros, std::memory_order_relaxed);
    m_millis.exchange(micros / 1000, std::memory_order_relaxed);
    m_seconds.exchange(static_cast<float>(micros) / 1000000.0f, std::memory_order_relaxed);
}
