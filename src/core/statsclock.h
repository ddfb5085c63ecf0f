#pragma once

#include <atomic>
#include <cstdint>

// The clock of the statistics' timings, read twice per timed call. Where the
// processor's time-stamp counter runs at one rate in every state it is read
// directly (a third of a steady_clock read's cost); elsewhere the values are
// steady_clock nanoseconds. Only differences of two readings mean anything.
namespace statsclock
{
    // Whether now() reads the counter; decided at the first call.
    bool readsCounter();
    int64_t steadyNanos();

    inline int64_t now()
    {
#if defined(__x86_64__) || defined(__i386__)
        // Decided once, at the first reading, so both ends of a timing agree.
        static const bool counter = readsCounter();
        if (counter)
            return static_cast<int64_t>(__builtin_ia32_rdtsc());
#endif
        return steadyNanos();
    }

    // Microseconds per counter tick once its rate is known for good, else 0.
    extern std::atomic<double> g_microsPerTick;
    uint64_t measuredMicros(int64_t start, int64_t end);

    // Whole microseconds from `start` to `end`, two readings of now(); none
    // when `end` is not later.
    inline uint64_t micros(int64_t start, int64_t end)
    {
        const double perTick = g_microsPerTick.load(std::memory_order_relaxed);
        if (perTick > 0 && end > start)
            return static_cast<uint64_t>(static_cast<double>(end - start) * perTick);
        return measuredMicros(start, end);
    }
}
