#pragma once

#include <cstdint>
#include <string>

// One revealed gem of the destiny wheel.
struct WheelGem
{
    uint16_t gemID{0};
    uint8_t locked{0};
    uint8_t gemDomain{0};
    uint8_t gemType{0};
    uint8_t lesserBonus{0};
    uint8_t regularBonus{0};
    uint8_t supremeBonus{0};
};

// One member's totals in the party analyzer.
struct PartyMemberData
{
    uint32_t memberID{0};
    uint8_t highlight{0};
    uint64_t loot{0};
    uint64_t supply{0};
    uint64_t damage{0};
    uint64_t healing{0};
};

struct PartyMemberName
{
    uint32_t memberID{0};
    std::string memberName;
};
