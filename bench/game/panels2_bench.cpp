// The destiny wheel of 60 gems and the forge data of 10 classes of 10
// tiers, parsed and handed to Lua as their event tables, against a loop
// that reads the same fields and builds the same tables through the raw
// Lua C API, then calls the same Lua function.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <string>

#include "common/pairedrounds.h"
#include "pairedmessages.h"
#include "game/game.h"
#include "game/protocolgame.h"
#include "lua/luainterface.h"
#include "net/gamewiresource.h"
#include "net/inputmessage.h"

namespace {

// Builds a wheel message and a forge message as byte strings and times two readers of the same
// bytes: a hand loop on the raw Lua API and ProtocolGame::parseMessage. The message builders
// append little-endian fields and the hand functions read them back in the same order, so a change
// in a builder needs the same change in its reader. runPanel prepares the game and a Lua state,
// passes both readers to pairedrounds::run and closes the state afterwards. The Lua functions
// called are empty, which leaves reading, table building and calling as the cost.
constexpr int Gems = 60;
constexpr int Classes = 10;
constexpr int Tiers = 10;
constexpr int FeatureForgeDust = 93;
constexpr int FeatureForgeConvergence = 119;

void putU8(std::string& bytes, uint8_t value)
{
    bytes += static_cast<char>(value);
}

void putU16(std::string& bytes, uint16_t value)
{
    putU8(bytes, value & 0xff);
    putU8(bytes, value >> 8);
}

void putU64(std::string& bytes, uint64_t value)
{
    // Low byte first: 2^32 + 5 becomes 05 00 00 00 01 00 00 00.
    for (int i = 0; i < 8; ++i)
        putU8(bytes, static_cast<uint8_t>(value >> (8 * i)));
}

// At protocol 1281: no optional bytes; every gem has all its bonuses.
std::string wheelMessage()
{
    std::string bytes;
    putU8(bytes, 0x5f);
    // The length is passed because the literal holds zero bytes; without it the string would end
    // after its first byte. handWheel reads these seven bytes as the 32-bit value 7 and then 1, 2
    // and 3.
    bytes += std::string("\x07\x00\x00\x00\x01\x02\x03", 7);
    putU16(bytes, 100);
    putU16(bytes, 5);
    // These 36 values go without a count, the next list has a 16-bit count and the one after it an
    // 8-bit count. A reader that takes the wrong width shifts the fields that follow.
    for (int slot = 0; slot < 36; ++slot)
        putU16(bytes, static_cast<uint16_t>(slot));
    putU16(bytes, 2);
    putU16(bytes, 40);
    putU16(bytes, 41);
    putU8(bytes, 4);
    for (int i = 0; i < 4; ++i)
        putU16(bytes, static_cast<uint16_t>(i));
    putU16(bytes, Gems);
    for (int i = 0; i < Gems; ++i) {
        putU16(bytes, static_cast<uint16_t>(1000 + i));
        for (const uint8_t value : {uint8_t(i & 1), uint8_t(i % 4), uint8_t(2), uint8_t(3), uint8_t(4), uint8_t(5)})
            putU8(bytes, value);
    }
    putU8(bytes, 3);
    for (int i = 0; i < 3; ++i) {
        putU8(bytes, static_cast<uint8_t>(i));
        putU8(bytes, static_cast<uint8_t>(i + 1));
    }
    putU8(bytes, 0);
    return bytes;
}

// Features 93 and 119 at 1316: prices, grades and both dust tables.
std::string forgeMessage()
{
    std::string bytes;
    putU8(bytes, 0x86);
    putU8(bytes, Classes);
    for (int c = 0; c < Classes; ++c) {
        putU8(bytes, static_cast<uint8_t>(c));
        putU8(bytes, Tiers);
        for (int t = 0; t < Tiers; ++t) {
            putU8(bytes, static_cast<uint8_t>(t));
            // Prices start at 2^32, so they need more than 32 bits. The last one, class 9 and tier
            // 9, is 4294967296 + 99 = 4294967395, which a double still holds exactly.
            putU64(bytes, (uint64_t{1} << 32) + static_cast<uint64_t>(c * Tiers + t));
        }
    }
    putU8(bytes, 0);
    putU8(bytes, 0);
    putU8(bytes, 0);
    bytes += std::string(4, '\x01');
    putU16(bytes, 1000);
    putU16(bytes, 200);
    bytes += std::string(7, '\x02');
    return bytes;
}

uint16_t benchVersion = 0;

// Expects the table on top of the stack. The pushed value moves it to -2, and lua_setfield pops
// the value, so the table is on top again for the next key.
void setInt(lua_State* L, const char* key, lua_Integer value)
{
    lua_pushinteger(L, value);
    lua_setfield(L, -2, key);
}

void pushU16Array(lua_State* L, InputMessage& msg, int count)
{
    lua_createtable(L, count, 0);
    for (int i = 1; i <= count; ++i) {
        lua_pushinteger(L, msg.getU16());
        lua_rawseti(L, -2, i);
    }
}

// Reads pairs of position and value and uses the position itself as the key. The wheel's pairs (0,
// 1), (1, 2) and (2, 3) give t[0] = 1, t[1] = 2 and t[2] = 3; a repeated position would keep the
// later value.
void pushUpgrades(lua_State* L, InputMessage& msg)
{
    lua_newtable(L);
    const uint8_t count = msg.getU8();
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t position = msg.getU8();
        lua_pushinteger(L, msg.getU8());
        lua_rawseti(L, -2, position);
    }
}

// Calls the function under the arguments and drops g_game.
void callEvent(lua_State* L, int args)
{
    // lua_pcall removes the function and its arguments. On failure it leaves one error value,
    // popped here so that g_game is on top in both cases.
    if (lua_pcall(L, args, 0, 0) != 0)
        lua_pop(L, 1);
    lua_pop(L, 1);
}

void pushEventFunction(lua_State* L, const char* event)
{
    lua_getglobal(L, "g_game");
    lua_getfield(L, -1, event);
}

void handWheel(lua_State* L, InputMessage& msg)
{
    msg.getU8();
    pushEventFunction(L, "onDestinyWheel");
    lua_pushnumber(L, msg.getU32());
    for (int i = 0; i < 3; ++i)
        lua_pushinteger(L, msg.getU8());
    lua_pushinteger(L, msg.getU16());
    lua_pushinteger(L, msg.getU16());
    pushU16Array(L, msg, 36);
    pushU16Array(L, msg, msg.getU16());
    pushU16Array(L, msg, msg.getU8());
    const uint16_t gems = msg.getU16();
    lua_createtable(L, gems, 0);
    for (int i = 1; i <= gems; ++i) {
        lua_createtable(L, 0, 7);
        setInt(L, "gemID", msg.getU16());
        setInt(L, "locked", msg.getU8());
        setInt(L, "gemDomain", msg.getU8());
        const uint8_t type = msg.getU8();
        setInt(L, "gemType", type);
        setInt(L, "lesserBonus", msg.getU8());
        // The type decides how many bonus bytes follow: one for 0, two for 1, three from 2
        // upwards. A bonus that is absent must not be read, or the next gem would start too late;
        // its key is set to 0 instead.
        setInt(L, "regularBonus", type != 0 ? msg.getU8() : 0);
        setInt(L, "supremeBonus", type >= 2 ? msg.getU8() : 0);
        lua_rawseti(L, -2, i);
    }
    pushUpgrades(L, msg);
    pushUpgrades(L, msg);
    lua_pushinteger(L, 0);
    // The 13 arguments are six numbers, three arrays, the gem list, two upgrade tables and the
    // zero pushed last. The count must match the pushes, since lua_pcall uses it to find the
    // function below them.
    callEvent(L, 13);
}

void pushTierPrices(lua_State* L, InputMessage& msg)
{
    const uint8_t count = msg.getU8();
    lua_createtable(L, count, 0);
    for (int i = 1; i <= count; ++i) {
        lua_createtable(L, 0, 2);
        setInt(L, "tier", msg.getU8());
        lua_pushnumber(L, static_cast<double>(msg.getU64()));
        lua_setfield(L, -2, "price");
        lua_rawseti(L, -2, i);
    }
}

void handForge(lua_State* L, InputMessage& msg)
{
    msg.getU8();
    pushEventFunction(L, "forgeData");
    lua_createtable(L, 0, 20);
    const uint8_t classes = msg.getU8();
    lua_createtable(L, classes, 0);
    for (int i = 1; i <= classes; ++i) {
        lua_createtable(L, 0, 2);
        setInt(L, "classId", msg.getU8());
        pushTierPrices(L, msg);
        lua_setfield(L, -2, "tiers");
        lua_rawseti(L, -2, i);
    }
    lua_setfield(L, -2, "classPrices");
    const uint8_t grades = msg.getU8();
    // Only the count is read. It is zero in this message, so the table stays empty and the next
    // byte is the count of the following price list.
    lua_createtable(L, grades, 0);
    lua_setfield(L, -2, "fusionGrades");
    pushTierPrices(L, msg);
    lua_setfield(L, -2, "convergenceFusionPrices");
    pushTierPrices(L, msg);
    lua_setfield(L, -2, "convergenceTransferPrices");
    for (const char* key : {"dustPercent", "dustToSliver", "sliverToCore", "dustPercentUpgrade"})
        setInt(L, key, msg.getU8());
    setInt(L, "maxDustLevel", msg.getU16());
    setInt(L, "maxDustCap", msg.getU16());
    for (const char* key :
         {"normalDustFusion", "convergenceDustFusion", "normalDustTransfer", "convergenceDustTransfer",
          "fusionChanceBase", "fusionChanceImproved", "fusionReduceTierLoss"})
        setInt(L, key, msg.getU8());
    lua_pushboolean(L, 1);
    lua_setfield(L, -2, "hasConvergence");
    callEvent(L, 1);
}

template<typename Hand>
void runPanel(benchmark::State& state, uint16_t version, const std::string& bytes, Hand hand)
{
    // Versions change only offline: a benchmark before may have left the game started.
    if (g_game.isOnline())
        g_game.processGameEnd();
    benchVersion = version;
    gamewire::setSources([] { return benchVersion; }, [] { return std::string(); });
    g_lua.init();
    g_lua.registerClass<Protocol>();
    g_lua.registerClass<ProtocolGame, Protocol>();
    g_lua.runBuffer("g_game = { onDestinyWheel = function() end, forgeData = function() end }", "=bench");
    g_game.setClientVersion(version);
    g_game.setProtocolVersion(version == 1316 ? 1316 : 1281);
    g_game.enableFeature(FeatureForgeDust);
    g_game.enableFeature(FeatureForgeConvergence);
    const auto protocol = std::make_shared<ProtocolGame>();
    lua_State* L = g_lua.getLuaState();
    PairedMessages messages(bytes);
    pairedrounds::run(
        state, [&] { hand(L, messages.read); }, [&] { protocol->parseMessage(messages.parsed); }, "ratio",
        [&] { messages.refill(); });
    // The first message started the game.
    g_game.processGameEnd();
    // The game is ended while the Lua state is still open, and the client version goes back to 0
    // only once the game is offline.
    g_lua.closeLuaState();
    g_game.setClientVersion(0);
}

void BM_WheelOf60GemsAgainstTheRawLuaApi(benchmark::State& state)
{
    runPanel(state, 1281, wheelMessage(), handWheel);
}

void BM_ForgeDataOf10ClassesAgainstTheRawLuaApi(benchmark::State& state)
{
    runPanel(state, 1316, forgeMessage(), handForge);
}

} // namespace

BENCHMARK(BM_WheelOf60GemsAgainstTheRawLuaApi)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_ForgeDataOf10ClassesAgainstTheRawLuaApi)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);
