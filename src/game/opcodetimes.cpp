#include "game/opcodetimes.h"

#include <string>

#include <fmt/format.h>

#include "core/stats.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace {

// Every opcode's statistics name, "100 (0x64)", made once.
const std::array<std::string, 256>& opcodeNames()
{
    static const std::array<std::string, 256> names = [] {
        std::array<std::string, 256> made;
        for (int opcode = 0; opcode < 256; ++opcode)
            made[opcode] = fmt::format("{} (0x{:02X})", opcode, opcode);
        return made;
    }();
    return names;
}

// A lap of a slow call's length is at least this many ticks of a counter
// that runs at 1 GHz or faster: every time-stamp counter, or nanoseconds.
constexpr uint64_t LongLapTicks = Stats::SlowCallMicros * 1000;

}

uint64_t OpcodeTimes::ticks()
{
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

OpcodeTimes::OpcodeTimes() : m_start(std::chrono::steady_clock::now()), m_first(ticks()), m_lap(m_first), m_longLap(LongLapTicks) {}

OpcodeTimes::~OpcodeTimes()
{
    file();
}

void OpcodeTimes::file()
{
    if (m_touchedCount == 0)
        return;
    const double nanos = static_cast<double>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - m_start).count());
    const uint64_t totalTicks = m_lap - m_first;
    const double nanosPerTick = totalTicks > 0 ? nanos / static_cast<double>(totalTicks) : 0.0;
    const auto micros = [&](uint64_t ticks) { return static_cast<uint64_t>(static_cast<double>(ticks) * nanosPerTick / 1000); };

    // A slow opcode keeps a record of its own; the others of its kind are summed.
    for (const Lap& lap : m_longLaps) {
        const uint64_t time = micros(lap.ticks);
        if (time <= Stats::SlowCallMicros)
            continue;
        g_stats.addTime(StatsType, StatsRecord{time, opcodeNames()[lap.opcode], {}});
        m_ticks[lap.opcode] -= lap.ticks;
        --m_calls[lap.opcode];
    }
    for (int i = 0; i < m_touchedCount; ++i) {
        const uint8_t opcode = m_touched[i];
        if (m_calls[opcode] > 0)
            g_stats.addCalls(StatsType, opcodeNames()[opcode], m_calls[opcode], micros(m_ticks[opcode]));
    }
}
