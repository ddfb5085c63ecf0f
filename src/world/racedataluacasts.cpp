#include "world/racedataluacasts.h"

#include "lua/luainterface.h"
#include "world/outfitluacasts.h"
#include "world/racedata.h"

int push_luavalue(const RaceData& race)
{
    g_lua.createTable(0, 4);
    // Race ids are 32 bits unsigned: a number keeps every one positive.
    g_lua.pushNumber(race.raceId);
    g_lua.setField("raceId");
    g_lua.pushString(race.name);
    g_lua.setField("name");
    push_luavalue(race.outfit);
    g_lua.setField("outfit");
    g_lua.pushBoolean(race.boss);
    g_lua.setField("boss");
    return 1;
}
