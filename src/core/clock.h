#pragma once

#include <atomic>
#include <cstdint>

// Process-wide clock counting from program start. The cached values are
// refreshed by update() so that code between two updates sees one time.
class Clock
{
public:
    constexpr Clock() = default;

    void update();
    // Sets the cached values to a given time, for code that must run on a
    // driven clock (tests, replays); the next update() reads real time again.
    void setMicros(int64_t micros);

    int64_t micros() const { return m_micros.load(std::memory_order_relaxed); }
    int64_t millis() const { return m_millis.load(std::memory_order_relaxed); }
    float seconds() const { return m_seconds.load(std::memory_order_relaxed); }

    static int64_t realMicros();
    static int64_t realMillis();

private:
    std::atomic<int64_t> m_micros{0};
    std::atomic<int64_t> m_millis{0};
    std::atomic<float> m_seconds{0.0f};
};

extern Clock& g_clock;

// A plain stamp of realMicros, for places that need the exact present or
// microsecond resolution instead of a Timer.
struct MicroStamp
{
    int64_t stamp{Clock::realMicros()};

    void restart(int32_t shiftMicros = 0) { stamp = Clock::realMicros() - shiftMicros; }
    int64_t elapsedMicros() const { return Clock::realMicros() - stamp; }
    int64_t elapsedMillis() const { return elapsedMicros() / 1000; }
};
