#pragma once

#include <cstdint>

#include "world/creature.h"

// A creature the server describes as a player (creature type 0). Its
// vocation is the player-information message's, apart from the
// creature's own vocation byte.
class Player : public Creature
{
public:
    bool isPlayer() const override { return true; }

    uint8_t getVocation() const { return m_playerVocation; }
    // Raises onVocationChange(new, old) when it changes.
    void setVocation(uint8_t vocation);

private:
    uint8_t m_playerVocation{0};
};
