#pragma once

// Races in Lua: a table with the fields raceId, name, outfit (an outfit
// table) and boss.

struct RaceData;

int push_luavalue(const RaceData& race);
