#pragma once

// Outfits in Lua: a table with the fields type (look type), auxType (item
// look type), addons, head, body, legs, feet, mount, familiar, wings,
// effects, auras and shaders. Reading sets the colours through the id
// setters; a missing number reads as 0. The table carries no category:
// Creature::setOutfit derives it.

class Outfit;

int push_luavalue(const Outfit& outfit);
bool luavalue_cast(int index, Outfit& outfit);
