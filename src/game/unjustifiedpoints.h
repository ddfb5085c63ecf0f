#pragma once

#include <cstdint>

// The player's kills that count towards a skull, as the server reports
// them, and the time left on the skull.
struct UnjustifiedPoints
{
    uint8_t killsDay{0};
    uint8_t killsDayRemaining{0};
    uint8_t killsWeek{0};
    uint8_t killsWeekRemaining{0};
    uint8_t killsMonth{0};
    uint8_t killsMonthRemaining{0};
    uint8_t skullTime{0};

    constexpr bool operator==(const UnjustifiedPoints&) const = default;
};
