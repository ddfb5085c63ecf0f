#include "core/statsclock.h"

#include <atomic>
#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace
{
    // The counter's rate is measured against steady_clock from the first
    // reading on: provisionally from the window so far, for good once the
    // window reaches this length.
    constexpr int64_t FinalWindowNanos = 20'000'000;

    int64_t readTicks()
    {
#if defined(__x86_64__) || defined(__i386__)
        return static_cast<int64_t>(__builtin_ia32_rdtsc());
#else
        return 0;
#endif
    }

    struct Sample
    {
        int64_t ticks;
        int64_t nanos;
    };

    // A steady_clock reading and the counter at the same instant: the
    // narrowest of a few counter brackets around it, so a thread preempted
    // between the two reads does not skew the rate.
    Sample sample()
    {
        Sample best{0, 0};
        int64_t bestWidth = -1;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const int64_t before = readTicks();
            const int64_t nanos = statsclock::steadyNanos();
            const int64_t after = readTicks();
            if (bestWidth < 0 || after - before < bestWidth) {
                bestWidth = after - before;
                best = Sample{before + (after - before) / 2, nanos};
            }
        }
        return best;
    }

    // The sample the rate is measured from, taken at the first reading.
    Sample& firstSample()
    {
        static Sample s_first{0, 0};
        return s_first;
    }

    double microsPerTick()
    {
        const Sample& first = firstSample();
        // Never waits for a longer window: a timing in the clock's first
        // moments gets a rougher rate, not a busy wait on its thread.
        const Sample now = sample();
        if (now.ticks <= first.ticks)
            return 0;
        const int64_t window = now.nanos - first.nanos;
        const double measured = static_cast<double>(window) / 1000.0 / static_cast<double>(now.ticks - first.ticks);
        if (window >= FinalWindowNanos)
            statsclock::g_microsPerTick.store(measured, std::memory_order_relaxed);
        return measured;
    }
}

int64_t statsclock::steadyNanos()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool statsclock::readsCounter()
{
    static const bool counter = [] {
#if defined(__x86_64__) || defined(__i386__)
        // The invariant counter: one rate through frequency and sleep states.
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        if (!__get_cpuid(0x80000007, &eax, &ebx, &ecx, &edx) || !(edx & (1u << 8)))
            return false;
        firstSample() = sample();
        return true;
#else
        return false;
#endif
    }();
    return counter;
}

constinit std::atomic<double> statsclock::g_microsPerTick{0.0};

namespace
{
    // The clock starts with the program, so the first timed call (early in
    // start-up) already finds a window long enough for a close rate.
    [[maybe_unused]] const bool s_startedAtLoad = statsclock::readsCounter();
}

uint64_t statsclock::measuredMicros(int64_t start, int64_t end)
{
    if (end <= start)
        return 0;
    if (!readsCounter())
        return static_cast<uint64_t>((end - start) / 1000);
    return static_cast<uint64_t>(static_cast<double>(end - start) * microsPerTick());
}
