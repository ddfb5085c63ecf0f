#pragma once

// Thing-type records in Lua: a light is {intensity, color}; market data and
// NPC sale entries are tables of their field names.

struct Light;
struct MarketData;
struct NPCData;

int push_luavalue(const Light& light);
bool luavalue_cast(int index, Light& light);
int push_luavalue(const MarketData& data);
bool luavalue_cast(int index, MarketData& data);
// A list of entries reads as any array: values that are not tables are
// skipped.
int push_luavalue(const NPCData& data);
bool luavalue_cast(int index, NPCData& data);
