#pragma once

// The game's records in Lua. The unjustified points are a table keyed by
// their field names; a VIP entry is an array {name, status, description,
// icon id, notify at login, group ids}.

struct UnjustifiedPoints;
struct Vip;

int push_luavalue(const UnjustifiedPoints& points);
bool luavalue_cast(int index, UnjustifiedPoints& points);
int push_luavalue(const Vip& vip);
