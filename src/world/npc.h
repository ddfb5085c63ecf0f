#pragma once

#include "world/creature.h"

// A creature the server describes as an NPC (creature type 2).
class Npc : public Creature
{
public:
    bool isNpc() const override { return true; }
};
