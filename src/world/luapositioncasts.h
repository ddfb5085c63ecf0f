#pragma once

// Positions in Lua: a table {x, y, z}; the invalid position is nil. A
// table's missing or non-numeric fields read as 0, and z keeps its low byte.

class Position;

int push_luavalue(const Position& position);
bool luavalue_cast(int index, Position& position);
