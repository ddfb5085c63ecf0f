#pragma once

#include <cstdint>
#include <unordered_map>

#include "world/declarations.h"

// The paperdoll templates scripts register under numeric ids; they clone a
// template before attaching it to a creature.
class PaperdollManager
{
public:
    // None, logged, when the id is taken.
    PaperdollPtr registerPaperdoll(uint16_t id, uint16_t thingId);
    // The template itself, its thing type looked up on first use; none,
    // logged, for an unknown id or a thing id past the creature types.
    PaperdollPtr getById(uint16_t id);
    void remove(uint16_t id) { m_paperdolls.erase(id); }
    void clear() { m_paperdolls.clear(); }

private:
    std::unordered_map<uint16_t, PaperdollPtr> m_paperdolls;
};

extern PaperdollManager& g_paperdolls;
