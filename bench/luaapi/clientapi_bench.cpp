// The client's bound functions against hand-written lua_CFunctions on the
// raw LuaJIT API doing the same work in the same rounds: a creature's id,
// a tile looked up by a position table, an item's position made as a table.

#include <benchmark/benchmark.h>

#include <memory>
#include <new>

#include "common/assetgen.h"
#include "common/luabenchobjects.h"
#include "common/pairedrounds.h"
#include "common/tempdir.h"
#include "lua/luainterface.h"
#include "lua/luaobject.h"
#include "lua/luastatescope.h"
#include "luaapi/clientluaapi.h"
#include "luaapi/luaapi.h"
#include "resources/resourcemanager.h"
#include "things/thingtypemanager.h"
#include "world/creature.h"
#include "world/item.h"
#include "world/map.h"
#include "world/tile.h"


namespace {

constexpr int CallsPerChunk = 1000;
const Position Where(100, 100, 7);


int rawCreatureGetId(lua_State* L)
{
    auto* creature = dynamic_cast<Creature*>(markedObject(L, 1));
    if (!creature)
        return luaL_error(L, "not a creature");
    lua_pushnumber(L, creature->getId());
    return 1;
}

int s_tileMetatable = LUA_NOREF;

int rawMapGetTile(lua_State* L)
{
    if (!lua_istable(L, 1))
        return luaL_error(L, "not a position");
    lua_getfield(L, 1, "x");
    lua_getfield(L, 1, "y");
    lua_getfield(L, 1, "z");
    const Position position(static_cast<int32_t>(lua_tointeger(L, -3)), static_cast<int32_t>(lua_tointeger(L, -2)),
                            static_cast<uint8_t>(lua_tointeger(L, -1)));
    lua_pop(L, 3);
    const TilePtr& tile = g_map.getTile(position);
    if (!tile) {
        lua_pushnil(L);
        return 1;
    }
    new (lua_newuserdata(L, sizeof(LuaObjectPtr))) LuaObjectPtr(tile);
    lua_rawgeti(L, LUA_REGISTRYINDEX, s_tileMetatable);
    lua_setmetatable(L, -2);
    return 1;
}

int rawItemGetPosition(lua_State* L)
{
    auto* item = dynamic_cast<Item*>(markedObject(L, 1));
    if (!item)
        return luaL_error(L, "not an item");
    const Position position = item->getPosition();
    lua_createtable(L, 0, 3);
    lua_pushinteger(L, position.x);
    lua_setfield(L, -2, "x");
    lua_pushinteger(L, position.y);
    lua_setfield(L, -2, "y");
    lua_pushinteger(L, position.z);
    lua_setfield(L, -2, "z");
    return 1;
}

// The client's registration over a fresh state, a tile with an item at
// Where, a creature, and the raw functions as globals.
struct ClientFixture
{
    ClientFixture()
    {
        g_lua.init();
        registerFrameworkLuaApi();
        registerClientLuaApi();
        g_resources.init("luaapi_bench");
        g_resources.addSearchPath(dir.path().string());
        assetgen::SyntheticSet::useVersion();
        g_things.init();
        assetgen::writeSyntheticSet(dir.path().string());
        g_things.loadDat("things");
        g_map.init();
        item = Item::create(assetgen::SyntheticSet::Item);
        g_map.createTile(Where);
        item->setPosition(Where);
        creature = Creature::create();
        creature->setId(5);
        lua_State* L = g_lua.getLuaState();
        lua_getglobal(L, "Tile_mt");
        s_tileMetatable = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_register(L, "rawMapGetTile", &rawMapGetTile);
        g_lua.pushObject(creature);
        g_lua.setGlobal("creature");
        g_lua.pushObject(item);
        g_lua.setGlobal("item");
    }
    ~ClientFixture()
    {
        creature.reset();
        item.reset();
        g_map.clean();
        g_lua.closeLuaState();
        g_things.terminate();
        g_resources.terminate();
    }

    TempDir dir;
    CreaturePtr creature;
    ItemPtr item;
};

// Each run ends with a step of the collector, as the pushed tables and
// objects pile up.
using Chunk = LuaBenchChunk;
Chunk chunk(const char* code) { return Chunk(code, true); }

void reportCalls(benchmark::State& state) { state.SetItemsProcessed(state.iterations() * CallsPerChunk); }

// The method as scripts call it against the raw method of a plain object
// holding the same creature.
void BM_CreatureGetId(benchmark::State& state)
{
    ClientFixture fixture;
    PlainObject plain("plain", fixture.creature, "getId", &rawCreatureGetId);
    pairedrounds::run(state, chunk("local o = plain for i = 1, 1000 do o:getId() end"),
                      chunk("local o = creature for i = 1, 1000 do o:getId() end"), "x_raw");
    reportCalls(state);
}
BENCHMARK(BM_CreatureGetId)->UseManualTime();

// A position table read, a tile found and pushed.
void BM_MapGetTile(benchmark::State& state)
{
    ClientFixture fixture;
    pairedrounds::run(state,
                      chunk("local f, p = rawMapGetTile, {x = 100, y = 100, z = 7} for i = 1, 1000 do f(p) end"),
                      chunk("local f, p = g_map.getTile, {x = 100, y = 100, z = 7} for i = 1, 1000 do f(p) end"),
                      "x_raw");
    reportCalls(state);
}
BENCHMARK(BM_MapGetTile)->UseManualTime();

// A position made as a table.
void BM_ItemGetPosition(benchmark::State& state)
{
    ClientFixture fixture;
    PlainObject plain("plain", fixture.item, "getPosition", &rawItemGetPosition);
    pairedrounds::run(state, chunk("local o = plain for i = 1, 1000 do o:getPosition() end"),
                      chunk("local o = item for i = 1, 1000 do o:getPosition() end"), "x_raw");
    reportCalls(state);
}
BENCHMARK(BM_ItemGetPosition)->UseManualTime();

} // namespace
