#pragma once

#include <cstdint>

// The game session's values that time creature steps: the server beat and
// the coefficients of the server's speed formula. The protocol writes them
// at login; creatures read them.
struct CreatureWalkValues
{
    uint16_t serverBeat{50};
    double speedA{0};
    double speedB{0};
    double speedC{0};

    // The speed formula's feature is on and all three coefficients are set.
    bool hasSpeedFormula() const;
    // The speed the formula makes of a server speed: at least 1, also for
    // coefficients that make no finite number.
    uint16_t formulaSpeed(uint16_t speed) const;
};

extern CreatureWalkValues& g_creatureWalkValues;
