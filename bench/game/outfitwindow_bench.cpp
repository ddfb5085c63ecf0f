// Parsing and pushing an outfit window against a hand loop: 400 outfits,
// 200 mounts and four extra lists of 50 entries go through the dispatch,
// the handler, the game's preview creatures and the g_game event; the
// reference reads the same fields from the same bytes, makes the same two
// preview creatures and builds the same arrays through the raw Lua C API,
// then calls the same function.
#include <benchmark/benchmark.h>

#include <string>

#include "common/assetgen.h"
#include "common/pairedrounds.h"
#include "common/tempdir.h"
#include "features/gamefeatures.h"
#include "game/game.h"
#include "game/protocolgame.h"
#include "lua/luainterface.h"
#include "lua/luastatescope.h"
#include "pairedmessages.h"
#include "net/gamewiresource.h"
#include "net/inputmessage.h"
#include "resources/resourcemanager.h"
#include "things/thingtypemanager.h"
#include "world/creature.h"
#include "world/outfit.h"

namespace {

constexpr uint16_t Version = 1281;
constexpr int LooktypeU16 = 42;
constexpr int NewOutfitProtocol = 49;
constexpr uint16_t Outfits = 400;
constexpr uint16_t Mounts = 200;
// Has to fit the u8 count written in front of each extra list; the outfit and mount counts go out
// as u16.
constexpr uint8_t ExtraEntries = 50;

// The order of the writes is the wire order that HandLoop::window reads back, so a field changed
// here has to change there too. Outfit ids run from 128 to 527 and mount ids from 368 to 567.
std::string outfitWindow()
{
    assetgen::Bytes b;
    // Look type 1, its colours, mount 1 with its colours, no extras; the u16.
    b.u8(0xC8).u16(1).u8(1).u8(2).u8(3).u8(4).u16(1).u8(5).u8(6).u8(7).u8(8).u16(0).u16(0).u16(0).str("");
    b.u16(0);
    b.u16(Outfits);
    for (uint16_t i = 0; i < Outfits; ++i)
        b.u16(static_cast<uint16_t>(128 + i)).str("Citizen").u8(3).u8(0);
    b.u16(Mounts);
    for (uint16_t i = 0; i < Mounts; ++i)
        b.u16(static_cast<uint16_t>(368 + i)).str("Horse").u8(0);
    b.u8(0).u8(0).u8(0);
    for (int list = 0; list < 4; ++list) {
        b.u8(ExtraEntries);
        for (uint8_t i = 0; i < ExtraEntries; ++i)
            b.u16(i).str("Extra");
    }
    return b.data();
}

CreaturePtr previewCreature(const Outfit& outfit)
{
    const auto creature = std::make_shared<Creature>();
    creature->setDirection(Kvn::South);
    creature->setOutfit(outfit);
    return creature;
}

// The hand loop: the same reads, the same arrays, the same call.
struct HandLoop
{
    lua_State* L;
    InputMessage& m;

    void pushString() { const std::string s = m.getString(); lua_pushlstring(L, s.data(), s.size()); }
    void pushInteger(lua_Integer value, int index)
    {
        // With the value on top, the table is at -2. lua_rawseti pops the value, so the table is
        // on top again for the next field.
        lua_pushinteger(L, value);
        lua_rawseti(L, -2, index);
    }

    void window()
    {
        m.getU8();
        Outfit current;
        current.setLookType(m.getU16());
        current.setHead(m.getU8());
        current.setBody(m.getU8());
        current.setLegs(m.getU8());
        current.setFeet(m.getU8());
        current.setMount(m.getU16());
        // The mount's four colour bytes follow its id when there is a mount and otherwise come
        // after the shader, so exactly one of the two skips runs. This message has mount 1 and
        // skips the bytes 5 to 8 here.
        if (current.getMount() != 0)
            m.skipBytes(4);
        current.setWings(m.getU16());
        current.setAura(m.getU16());
        current.setEffect(m.getU16());
        current.setShader(m.getString());
        if (current.getMount() == 0)
            m.skipBytes(4);
        m.getU16();

        // The function goes onto the stack before its nine arguments: the preview creature, the
        // outfits, the mount preview, the mounts, an empty table and the four extra lists. g_game
        // lies beneath them all and is popped last.
        lua_getglobal(L, "g_game");
        lua_getfield(L, -1, "onOpenOutfitWindow");
        g_lua.pushObject(previewCreature(current));
        const uint16_t outfits = m.getU16();
        lua_createtable(L, outfits, 0);
        for (int i = 1; i <= outfits; ++i) {
            // An entry is a plain array of the id, the name and two bytes; the first outfit
            // becomes {128, "Citizen", 3, 0}.
            lua_createtable(L, 4, 0);
            pushInteger(m.getU16(), 1);
            pushString();
            lua_rawseti(L, -2, 2);
            pushInteger(m.getU8(), 3);
            pushInteger(m.getU8(), 4);
            lua_rawseti(L, -2, i);
        }
        Outfit mount;
        mount.setCategory(ThingCategoryCreature);
        // Uses the mount id read near the start of the message, which is why current is kept
        // beyond the first preview.
        mount.setLookType(current.getMount());
        g_lua.pushObject(previewCreature(mount));
        const uint16_t mounts = m.getU16();
        lua_createtable(L, mounts, 0);
        for (int i = 1; i <= mounts; ++i) {
            lua_createtable(L, 3, 0);
            pushInteger(m.getU16(), 1);
            pushString();
            lua_rawseti(L, -2, 2);
            pushInteger(m.getU8(), 3);
            lua_rawseti(L, -2, i);
        }
        // The fifth argument stays empty, and the three bytes after the mounts are passed over so
        // that the next read is the first list's count.
        lua_createtable(L, 0, 0);
        m.skipBytes(3);
        for (int list = 0; list < 4; ++list) {
            const uint8_t count = m.getU8();
            lua_createtable(L, count, 0);
            for (int i = 1; i <= count; ++i) {
                lua_createtable(L, 2, 0);
                pushInteger(m.getU16(), 1);
                pushString();
                lua_rawseti(L, -2, 2);
                lua_rawseti(L, -2, i);
            }
        }
        lua_pcall(L, 9, 0, 0);
        lua_pop(L, 1);
    }
};

void BM_OutfitWindowAgainstAHandLoop(benchmark::State& state)
{
    gamewire::setSources([] { return Version; }, [] { return std::string(); });
    g_lua.init();
    g_lua.registerClass<Protocol>();
    g_lua.registerClass<ProtocolGame, Protocol>();
    // Preview creatures are pushed to Lua as objects, so their class is registered too, after the
    // bases it names.
    g_lua.registerClass<AttachableObject>();
    g_lua.registerClass<Thing, AttachableObject>();
    g_lua.registerClass<Creature, Thing>();
    // The synthetic set's creature type 1 is the outfits' look.
    TempDir dir;
    g_resources.init("outfit_window_bench");
    g_resources.addSearchPath(dir.path().string());
    assetgen::SyntheticSet::useVersion();
    g_things.init();
    // The files have to be in the search path before loadDat can open things.dat by its bare name.
    assetgen::writeSyntheticSet(dir.path().string());
    g_things.loadDat("things.dat");
    g_gameFeatures.setClientVersion(Version);
    g_gameFeatures.setProtocolVersion(Version);
    for (const int feature : {LooktypeU16, NewOutfitProtocol, GameFeatures::FeaturePlayerMounts,
                              GameFeatures::FeatureWingsAurasEffectsShader})
        g_gameFeatures.setFeature(feature, true);
    // The function takes any arguments and does nothing, so the times hold no script work.
    g_lua.runBuffer("g_game = { onOpenOutfitWindow = function(...) end }", "=bench");
    const auto protocol = std::make_shared<ProtocolGame>();
    const std::string bytes = outfitWindow();
    PairedMessages messages(bytes);
    HandLoop hand{g_lua.getLuaState(), messages.read};
    // Both sides read the whole message.
    hand.window();
    protocol->parseMessage(messages.parsed);
    // Bytes left over on either side would mean the two did different work. SkipWithError does not
    // return, so the cleanup below still runs.
    if (!messages.read.eof() || !messages.parsed->eof())
        state.SkipWithError("a side did not read the whole message");
    messages.refill();
    pairedrounds::run(
        state, [&] { hand.window(); }, [&] { protocol->parseMessage(messages.parsed); }, "ratio",
        [&] { messages.refill(); });
    // The versions are global state, put back to 0 so that 1281 does not carry over to what runs
    // next in the process.
    g_gameFeatures.setClientVersion(0);
    g_gameFeatures.setProtocolVersion(0);
    g_lua.closeLuaState();
    g_things.terminate();
    g_resources.terminate();
}

}

BENCHMARK(BM_OutfitWindowAgainstAHandLoop)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(400);
