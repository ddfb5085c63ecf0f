// Parsing and pushing a panel's records against a hand loop: one message
// of a level-3 monster page with 30 loot items and an offence page goes
// through the dispatch, the record readers, their push_luavalue
// conversions and the two g_game events; the reference reads the same
// fields from the same bytes and builds the same tables through the raw
// Lua C API, then calls the same two functions.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "common/assetgen.h"
#include "common/pairedrounds.h"
#include "features/gamefeatures.h"
#include "game/game.h"
#include "game/protocolgame.h"
#include "lua/luainterface.h"
#include "lua/luastatescope.h"
#include "pairedmessages.h"
#include "net/gamewiresource.h"
#include "net/inputmessage.h"

namespace {

constexpr uint16_t Version = 1340;
constexpr int LootItems = 30;
// The wire carries no count for these, so the writer and the hand loop share this constant.
constexpr int PerfectShots = 5;

// The offence page's doubles in wire order: null for those held out of the table.
const std::vector<const char*> OffenceKeys{
    "critChance", nullptr, nullptr, nullptr, nullptr, "critDamage", "critDamageBase", "critDamageImbuement",
    "critDamageWheel", nullptr, "lifeLeech", "lifeLeechBase", "lifeLeechImbuement", "lifeLeechWheel", nullptr,
    "manaLeech", "manaLeechBase", "manaLeechImbuement", "manaLeechWheel", nullptr, "onslaught", "onslaughtBase",
    "onslaughtBonus", nullptr, "cleavePercent"};

// A decimal number of one decimal place.
assetgen::Bytes& number(assetgen::Bytes& b, int tenths)
{
    // Writes the number of decimals, then the value shifted up by 0x7FFFFFFF. For 1.5, tenths is
    // 15, which goes out as 1 and 0x8000000E. The sum is made in 64 bits because it would overflow
    // an int for any positive value.
    return b.u8(1).u32(static_cast<uint32_t>(int64_t{tenths} + 0x7FFFFFFF));
}

std::string panelMessage()
{
    // Two opcodes back to back, the monster page 0xD7 and the offence page 0xDA, so one
    // parseMessage call covers both. The order of the writes has to match HandLoop field for
    // field.
    assetgen::Bytes b;
    b.u8(0xD7).u16(5).str("Rotworm").u8(3).u16(2).u16(3).u32(100).u16(6).u16(7).u16(8).u8(1).u8(2);
    b.u8(LootItems);
    for (int i = 0; i < LootItems; ++i)
        b.u16(static_cast<uint16_t>(100 + i)).u8(1).u8(0).str("loot item").u8(3);
    number(b.u16(25).u8(1).u8(0).u32(300).u32(50).u16(110).u16(9), 15);
    b.u8(3).u8(0).u16(10).u8(4).u16(20).u8(6).u16(30).u16(0).str("Caves");
    b.u8(0xDA).u8(13).u8(0);
    // The doubles rise by a tenth, from 0.0 for critChance to 2.4 for cleavePercent, the 25th.
    for (size_t i = 0; i < OffenceKeys.size(); ++i)
        number(b, static_cast<int>(i));
    for (int i = 0; i < PerfectShots; ++i)
        b.u16(static_cast<uint16_t>(i));
    number(b.u16(1).u16(2).u16(0).u16(3).u16(4).u16(5).u8(6).u16(7).u16(8).u8(9), 10).u8(11);
    // The inner call writes first, giving two pairs of a byte and a double: 0 with 1.2, then 0
    // with 1.3.
    number(number(b.u8(2).u8(0), 12).u8(0), 13);
    return b.data();
}

// The hand loop: the same reads, the same tables key by key, the same calls.
struct HandLoop
{
    lua_State* L;
    InputMessage& m;

    void integer(const char* key, lua_Integer value)
    {
        // Like the two helpers after it, this expects the table on top of the stack. The value
        // goes above it, and lua_setfield pops the value and leaves the table on top.
        lua_pushinteger(L, value);
        lua_setfield(L, -2, key);
    }
    void number(const char* key, double value)
    {
        lua_pushnumber(L, value);
        lua_setfield(L, -2, key);
    }
    void string(const char* key, const std::string& value)
    {
        lua_pushlstring(L, value.data(), value.size());
        lua_setfield(L, -2, key);
    }
    void call(const char* event)
    {
        // With g_game and the function pushed, the page table is at -3. A second handle to it
        // becomes the argument, so the table itself is still on the stack after the call and the
        // caller pops it.
        lua_getglobal(L, "g_game");
        lua_getfield(L, -1, event);
        lua_pushvalue(L, -3);
        lua_pcall(L, 1, 0, 0);
        lua_pop(L, 1);
    }

    void monsterPage()
    {
        m.getU8();
        // The size hint matches the 21 keys set below, so the table need not grow while it is
        // filled.
        lua_createtable(L, 0, 21);
        integer("id", m.getU16());
        string("class", m.getString());
        const uint8_t level = m.getU8();
        integer("currentLevel", level);
        const uint16_t bonus = m.getU16();
        integer("AnimusMasteryPoints", m.getU16());
        integer("AnimusMasteryBonus", bonus);
        // The cast turns values above 2,147,483,647 negative; the 100 sent here is unchanged.
        integer("killCounter", static_cast<int32_t>(m.getU32()));
        integer("thirdDifficulty", m.getU16());
        integer("secondUnlock", m.getU16());
        integer("lastProgressKillCount", m.getU16());
        integer("difficulty", m.getU8());
        integer("ocorrence", m.getU8());
        const uint8_t loot = m.getU8();
        lua_createtable(L, loot, 0);
        for (int i = 1; i <= loot; ++i) {
            lua_createtable(L, 0, 5);
            const uint16_t id = m.getU16();
            integer("itemId", id);
            integer("diffculty", m.getU8());
            integer("specialEvent", m.getU8());
            // An item with id 0 has no name or amount on the wire. Reading them anyway would eat
            // the start of the next item.
            string("name", id ? m.getString() : std::string());
            integer("amount", id ? m.getU8() : 0);
            lua_rawseti(L, -2, i);
        }
        lua_setfield(L, -2, "loot");
        integer("charmValue", m.getU16());
        integer("attackMode", m.getU8());
        m.getU8();
        integer("maxHealth", static_cast<int32_t>(m.getU32()));
        integer("experience", static_cast<int32_t>(m.getU32()));
        integer("speed", m.getU16());
        integer("armor", m.getU16());
        number("mitigation", m.getDouble());
        const uint8_t elements = m.getU8();
        lua_createtable(L, 0, elements);
        for (int i = 0; i < elements; ++i) {
            // Element numbers start at 0 and Lua arrays at 1, so the elements 0, 4 and 6 sent here
            // land at keys 1, 5 and 7.
            const uint8_t element = m.getU8();
            lua_pushinteger(L, m.getU16());
            lua_rawseti(L, -2, element + 1);
        }
        lua_setfield(L, -2, "combat");
        m.getU16();
        string("location", m.getString());
        call("onUpdateBestiaryMonsterData");
        lua_pop(L, 1);
    }

    void offencePage()
    {
        m.getU8();
        m.getU8();
        m.getU8();
        // Room for the 17 named doubles and the 13 fields after them.
        lua_createtable(L, 0, 30);
        for (const char* key : OffenceKeys) {
            // Read before the key is tested, because a double without a key still takes up its
            // bytes.
            const double value = m.getDouble();
            if (key)
                number(key, value);
        }
        lua_createtable(L, PerfectShots, 0);
        for (int i = 1; i <= PerfectShots; ++i) {
            lua_pushinteger(L, m.getU16());
            lua_rawseti(L, -2, i);
        }
        lua_setfield(L, -2, "perfectShotDamage");
        integer("flatDamage", m.getU16());
        integer("flatDamageBase", m.getU16());
        m.getU16();
        integer("weaponAttack", m.getU16());
        integer("weaponFlatModifier", m.getU16());
        integer("weaponDamage", m.getU16());
        integer("weaponSkillType", m.getU8());
        integer("weaponSkillLevel", m.getU16());
        integer("weaponSkillModifier", m.getU16());
        integer("weaponElement", m.getU8());
        number("weaponElementDamage", m.getDouble());
        integer("weaponElementType", m.getU8());
        const uint8_t count = m.getU8();
        lua_createtable(L, count, 0);
        for (int i = 1; i <= count; ++i) {
            // The byte in front of each double is dropped, so the table becomes {1.2, 1.3}.
            m.getU8();
            lua_pushnumber(L, m.getDouble());
            lua_rawseti(L, -2, i);
        }
        lua_setfield(L, -2, "weaponAccuracy");
        call("onCyclopediaCharacterOffenceStats");
        lua_pop(L, 1);
    }
};

void BM_PanelRecordsAgainstAHandLoop(benchmark::State& state)
{
    gamewire::setSources([] { return Version; }, [] { return std::string(); });
    g_lua.init();
    g_lua.registerClass<Protocol>();
    g_lua.registerClass<ProtocolGame, Protocol>();
    g_gameFeatures.setClientVersion(Version);
    g_gameFeatures.setProtocolVersion(Version);
    // Both functions take the page and do nothing, so script work stays out of the times.
    g_lua.runBuffer("g_game = { onUpdateBestiaryMonsterData = function(page) end, "
                    "onCyclopediaCharacterOffenceStats = function(page) end }",
                    "=bench");
    const auto protocol = std::make_shared<ProtocolGame>();
    const std::string bytes = panelMessage();
    PairedMessages messages(bytes);
    // Holds the raw state pointer, so it is made after g_lua.init() and must not be used once the
    // state is closed.
    HandLoop hand{g_lua.getLuaState(), messages.read};
    // Both sides read the whole message.
    hand.monsterPage();
    hand.offencePage();
    protocol->parseMessage(messages.parsed);
    if (!messages.read.eof() || !messages.parsed->eof())
        state.SkipWithError("a side did not read the whole message");
    // The trial run used up both messages, so they are filled again before the first round.
    messages.refill();
    pairedrounds::run(
        state,
        [&] {
            // Same order as the opcodes in the message; monsterPage leaves the read position at
            // the offence page's opcode.
            hand.monsterPage();
            hand.offencePage();
        },
        [&] { protocol->parseMessage(messages.parsed); }, "ratio", [&] { messages.refill(); });
    g_gameFeatures.setClientVersion(0);
    g_gameFeatures.setProtocolVersion(0);
    g_lua.closeLuaState();
}

}

BENCHMARK(BM_PanelRecordsAgainstAHandLoop)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);
