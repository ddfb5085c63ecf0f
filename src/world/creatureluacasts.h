#pragma once

// A creature's icon reaches Lua as an array of its three values.

struct CreatureIcon;

int push_luavalue(const CreatureIcon& icon);
