#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

// The time of each opcode of one received message, filed into the
// statistics once at the message's end, one record per opcode. An opcode
// costs one read of the processor's time-stamp counter (a clock read
// costs several small opcodes); the counts become microseconds through the
// steady clock read at the message's start and end.
class OpcodeTimes
{
public:
    static constexpr int StatsType = 6;

    OpcodeTimes();
    ~OpcodeTimes();
    OpcodeTimes(const OpcodeTimes&) = delete;
    OpcodeTimes& operator=(const OpcodeTimes&) = delete;

    // Ends the opcode that began where the previous one ended (or at the start).
    void finish(uint8_t opcode)
    {
        const uint64_t now = ticks();
        const uint64_t spent = now - m_lap;
        m_lap = now;
        if (m_calls[opcode]++ == 0)
            m_touched[m_touchedCount++] = opcode;
        m_ticks[opcode] += spent;
        if (spent > m_longLap)
            m_longLaps.push_back({opcode, spent});
    }

    static uint64_t ticks();

private:
    struct Lap
    {
        uint8_t opcode;
        uint64_t ticks;
    };

    void file();

    std::chrono::steady_clock::time_point m_start;
    uint64_t m_first;
    uint64_t m_lap;
    // Laps of more than this may be slow calls, told apart at the end.
    uint64_t m_longLap;
    std::vector<Lap> m_longLaps;
    std::array<uint64_t, 256> m_ticks{};
    std::array<uint32_t, 256> m_calls{};
    std::array<uint8_t, 256> m_touched{};
    int m_touchedCount{0};
};
