#pragma once

#include "world/creature.h"

// A creature the server describes as neither a player nor an NPC.
class Monster : public Creature
{
public:
    bool isMonster() const override { return true; }
};
