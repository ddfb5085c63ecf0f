#pragma once

// The game's records in Lua. The unjustified points, wheel gems and party
// members are tables keyed by their field names; a VIP entry is an array {name, status, description,
// icon id, notify at login, group ids}.

struct UnjustifiedPoints;
struct Vip;
struct WheelGem;
struct PartyMemberData;
struct PartyMemberName;

int push_luavalue(const UnjustifiedPoints& points);
bool luavalue_cast(int index, UnjustifiedPoints& points);
int push_luavalue(const Vip& vip);
// A gem's `locked` is a number, not a boolean, both ways.
int push_luavalue(const WheelGem& gem);
bool luavalue_cast(int index, WheelGem& gem);
// The 64-bit totals reach Lua whole (exact to 2^53).
int push_luavalue(const PartyMemberData& member);
int push_luavalue(const PartyMemberName& member);
