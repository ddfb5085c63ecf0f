/*
 * Supplies the sound code's two times, both taken from one replaceable function while it is set;
 * the pointer is atomic, so one thread may swap it while another reads.
 */
#include "sound/fadeclock.h"

#include <atomic>

#include "core/clock.h"

namespace sound {

namespace {
std::atomic<MillisSource> s_source{nullptr};
}

void setFadeClock(MillisSource source)
{
    s_source.store(source, std::memory_order_relaxed);
}

float fadeClockSeconds()
{
    // Loaded once, so the pointer tested is also the one called.
    const MillisSource source = s_source.load(std::memory_order_relaxed);
    const int64_t millis = source ? source() : Clock::realMillis();
    return static_cast<float>(millis) / 1000.0f;
}

int64_t pollClockMillis()
{
    const MillisSource source = s_source.load(std::memory_order_relaxed);
    return source ? source() : g_clock.millis();
}

} // namespace sound
