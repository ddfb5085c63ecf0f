// The store's and the market's records into Lua against hand loops on the
// raw Lua API: a store page of 200 offers of 3 sub-offers each pushed as its
// table, and a browse of 3,000 offers read from its message, each offer
// reported to an empty "onMarketReadOffer" and the list to "onMarketBrowse".
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <string>
#include <tuple>
#include <vector>

#include "common/assetgen.h"
#include "common/pairedrounds.h"
#include "common/tempdir.h"
#include "features/gamefeatures.h"
#include "game/game.h"
#include "game/protocolgame.h"
#include "game/storeluacasts.h"
#include "game/storerecords.h"
#include "lua/luainterface.h"
#include "lua/luavaluecasts.h"
#include "net/inputmessage.h"
#include "resources/resourcemanager.h"
#include "pairedmessages.h"
#include "things/thingtypemanager.h"

namespace {

// Times two ways into Lua against hand-written loops: a StoreData page pushed by push_luavalue,
// and a market message parsed by ProtocolGame. For the page both sides start from the same
// finished structure, so no message is read. For the market both read the same bytes, call a Lua
// function for each offer and then hand over the whole list, which is why the fields written by
// browseMessage and the reads in browseByHand must agree in order and width. Each benchmark opens
// its own Lua state and closes it at the end.
constexpr int PageOffers = 200;
constexpr int SubOffersPerOffer = 3;
constexpr int BrowseOffers = 3000;
constexpr uint16_t StoreVersion = 1310;
constexpr uint8_t BrowseKind = 2;

StoreData storePage()
{
    StoreData page;
    page.categoryName = "Boosts";
    page.redirectId = 7;
    page.menuFilter = {"all", "new"};
    for (int i = 0; i < PageOffers; ++i) {
        StoreOffer offer;
        offer.name = "Offer " + std::to_string(i);
        offer.icon = "offer.png";
        offer.configurable = i % 2 == 0;
        offer.popularityScore = static_cast<uint16_t>(i);
        offer.stateNewUntil = 1000u + i;
        for (int s = 0; s < SubOffersPerOffer; ++s) {
            StoreSubOffer sub;
            sub.id = static_cast<uint32_t>(i * SubOffersPerOffer + s);
            sub.count = 1;
            sub.price = 250;
            // The three sub-offers take different branches of the table: 0 is plain, 1 is disabled
            // and 2 has state 2. The reason, end time and base price are set on all three, but
            // pushPageByHand writes them only where the flag or the state calls for them.
            sub.disabled = s == 1;
            sub.disabledReason = 3;
            sub.state = s == 2 ? 2 : 0;
            sub.validUntil = 5000;
            sub.basePrice = 300;
            offer.subOffers.push_back(sub);
        }
        page.offers.push_back(std::move(offer));
    }
    return page;
}

void setNumber(lua_State* L, const char* key, double value)
{
    lua_pushnumber(L, value);
    lua_setfield(L, -2, key);
}

void setInteger(lua_State* L, const char* key, lua_Integer value)
{
    lua_pushinteger(L, value);
    lua_setfield(L, -2, key);
}

void setString(lua_State* L, const char* key, const std::string& value)
{
    lua_pushlstring(L, value.data(), value.size());
    lua_setfield(L, -2, key);
}

void setBoolean(lua_State* L, const char* key, bool value)
{
    lua_pushboolean(L, value);
    lua_setfield(L, -2, key);
}

// Leaves a new array on the stack for the caller to store. An empty vector gives an empty table,
// not nil.
void pushStrings(lua_State* L, const std::vector<std::string>& strings)
{
    lua_createtable(L, static_cast<int>(strings.size()), 0);
    for (size_t i = 0; i < strings.size(); ++i) {
        lua_pushlstring(L, strings[i].data(), strings[i].size());
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

// The page's table with the keys of 1310, set by hand.
void pushPageByHand(lua_State* L, const StoreData& page)
{
    // This table stays on the stack at return, and the caller has to pop it. The sizes given to
    // lua_createtable only reserve room and do not limit the keys.
    lua_createtable(L, 0, 5);
    setString(L, "categoryName", page.categoryName);
    setNumber(L, "redirectId", page.redirectId);
    pushStrings(L, page.menuFilter);
    lua_setfield(L, -2, "menuFilter");
    pushStrings(L, page.disableReasons);
    lua_setfield(L, -2, "disableReasons");
    lua_createtable(L, static_cast<int>(page.offers.size()), 0);
    for (size_t i = 0; i < page.offers.size(); ++i) {
        const StoreOffer& offer = page.offers[i];
        lua_createtable(L, 0, 10);
        setString(L, "name", offer.name);
        lua_createtable(L, static_cast<int>(offer.subOffers.size()), 0);
        for (size_t s = 0; s < offer.subOffers.size(); ++s) {
            const StoreSubOffer& sub = offer.subOffers[s];
            // A sub-offer gets six keys, two more if it is disabled and two more in state 2, so
            // ten is the upper bound. Those of this page get 6, 8 and 8.
            lua_createtable(L, 0, 10);
            setNumber(L, "id", sub.id);
            setInteger(L, "count", sub.count);
            setNumber(L, "price", sub.price);
            setInteger(L, "coinType", sub.coinType);
            setBoolean(L, "disabled", sub.disabled);
            if (sub.disabled) {
                setInteger(L, "disabledReason", sub.disabledReason);
                setInteger(L, "reasonIdDisable", sub.disabledReason);
            }
            setInteger(L, "state", sub.state);
            if (sub.state == 2) {
                setNumber(L, "validUntil", sub.validUntil);
                setNumber(L, "basePrice", sub.basePrice);
            }
            lua_rawseti(L, -2, static_cast<int>(s + 1));
        }
        lua_setfield(L, -2, "subOffers");
        setBoolean(L, "configurable", offer.configurable);
        setInteger(L, "type", offer.type);
        setString(L, "icon", offer.icon);
        setInteger(L, "tryOnType", offer.tryOnType);
        setInteger(L, "collection", offer.collection);
        setInteger(L, "popularityScore", offer.popularityScore);
        setNumber(L, "stateNewUntil", offer.stateNewUntil);
        setInteger(L, "productsCapacity", offer.productsCapacity);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    lua_setfield(L, -2, "offers");
}

void BM_StorePageAgainstRawTables(benchmark::State& state)
{
    g_lua.init();
    g_gameFeatures.setClientVersion(StoreVersion);
    lua_State* L = g_lua.getLuaState();
    const StoreData page = storePage();
    pairedrounds::run(
        state,
        [&] {
            pushPageByHand(L, page);
            // Both sides pop their page, so the stack keeps its height over the rounds. The
            // dropped table is then garbage for the full collection in the last callback.
            lua_pop(L, 1);
        },
        [&] {
            push_luavalue(page);
            g_lua.pop(1);
        },
        "ratio", [&] { lua_gc(L, LUA_GCCOLLECT, 0); });
    state.counters["offers"] = double(PageOffers);
    g_lua.closeLuaState();
}

// Writes the lowest bytes of the value, low byte first, and drops the rest: 1000 in 2 bytes is e8
// 03. The size must not exceed 8, since shifting a 64-bit value by 64 is undefined.
void append(std::string& bytes, uint64_t value, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        bytes.push_back(static_cast<char>(value >> (8 * i)));
}

// A browse of kind 2 at 1310: item id, amount and a u64 price per offer.
std::string browseMessage()
{
    std::string bytes("\xf9\x02", 2);
    append(bytes, BrowseOffers, 4);
    for (int i = 0; i < BrowseOffers; ++i) {
        // An offer takes 4 + 2 + 2 + 2 + 8 = 18 bytes: timestamp, counter, item id, amount and
        // price. For i = 2 these are 1002, 2, the item, 5 and 252.
        append(bytes, 1000 + i, 4);
        append(bytes, i, 2);
        append(bytes, assetgen::SyntheticSet::Item, 2);
        append(bytes, 5, 2);
        append(bytes, 250 + i, 8);
    }
    // The offer count of the second side. browseByHand reads a count for both sides, so these four
    // bytes are needed even though no offers follow.
    append(bytes, 0, 4);
    return bytes;
}

using OfferArray = std::tuple<uint8_t, uint16_t, uint16_t, uint16_t, uint64_t, uint8_t, uint32_t, uint16_t, uint8_t>;

// The same offers read and reported through the raw API.
void browseByHand(lua_State* L, InputMessage& message)
{
    message.getU8();
    const uint16_t kind = message.getU8();
    std::vector<OfferArray> offers;
    for (uint8_t side = 0; side < 2; ++side) {
        const uint32_t count = message.getU32();
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t timestamp = message.getU32();
            const uint16_t counter = message.getU16();
            const uint16_t itemId = message.getU16();
            const uint16_t amount = message.getU16();
            const uint64_t price = message.getU64();
            // The table and the function are looked up again for each offer and lie below the ten
            // arguments. The call takes the function away with them and asks for no results, which
            // leaves g_game to pop.
            lua_getglobal(L, "g_game");
            lua_getfield(L, -1, "onMarketReadOffer");
            lua_pushinteger(L, side);
            lua_pushinteger(L, amount);
            lua_pushinteger(L, counter);
            lua_pushinteger(L, itemId);
            lua_pushlstring(L, "", 0);
            lua_pushnumber(L, static_cast<double>(price));
            lua_pushinteger(L, 0);
            lua_pushnumber(L, timestamp);
            lua_pushinteger(L, kind);
            lua_pushinteger(L, 0);
            lua_pcall(L, 10, 0, 0);
            lua_pop(L, 1);
            // The order is that of OfferArray, not that of the message: the offer with i = 2
            // becomes 0, 5, 2, the item id, 252, 0, 1002, 2, 0. The two literal zeros fill fields
            // that this message does not carry.
            offers.emplace_back(side, amount, counter, itemId, price, 0, timestamp, kind, 0);
        }
    }
    lua_getglobal(L, "g_game");
    lua_getfield(L, -1, "onMarketBrowse");
    lua_createtable(L, static_cast<int>(offers.size()), 0);
    for (size_t i = 0; i < offers.size(); ++i) {
        const auto& [side, amount, counter, itemId, price, offerState, timestamp, kind2, tier] = offers[i];
        lua_createtable(L, 9, 0);
        // As doubles the nine fields can be pushed by one loop under the keys 1 to 9. Whole
        // numbers are exact up to 2^53, far above the prices used here.
        const double values[] = {double(side), double(amount), double(counter), double(itemId), double(price),
                                 double(offerState), double(timestamp), double(kind2), double(tier)};
        for (int v = 0; v < 9; ++v) {
            lua_pushnumber(L, values[v]);
            lua_rawseti(L, -2, v + 1);
        }
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    // The second argument is a list as long as the offers, with an empty string at each index.
    lua_createtable(L, static_cast<int>(offers.size()), 0);
    for (size_t i = 0; i < offers.size(); ++i) {
        lua_pushlstring(L, "", 0);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    lua_pcall(L, 2, 0, 0);
    lua_pop(L, 1);
}

void BM_MarketBrowseAgainstRawCalls(benchmark::State& state)
{
    g_lua.init();
    g_lua.registerClass<Protocol>();
    g_lua.registerClass<ProtocolGame, Protocol>();
    // Known item types: an unknown id would log at every offer.
    TempDir dir;
    g_resources.init("game_bench");
    g_resources.addSearchPath(dir.path().string());
    assetgen::SyntheticSet::useVersion();
    g_things.init();
    // The set has to be written into the directory of the search path before loadDat reads it. The
    // local dir lives until the function returns, past both terminate calls.
    assetgen::writeSyntheticSet(dir.path().string());
    g_things.loadDat("things");
    // Set after the item types are loaded, so that the browse is parsed at StoreVersion whatever
    // version the loading used.
    g_gameFeatures.setClientVersion(StoreVersion);
    g_gameFeatures.setProtocolVersion(StoreVersion);
    g_lua.runBuffer("g_game = { onMarketReadOffer = function() end, onMarketBrowse = function() end }", "=bench");
    lua_State* L = g_lua.getLuaState();
    const auto protocol = std::make_shared<ProtocolGame>();
    const std::string bytes = browseMessage();
    PairedMessages messages(bytes);
    pairedrounds::run(
        state, [&] { browseByHand(L, messages.read); }, [&] { protocol->parseMessage(messages.parsed); }, "ratio",
        [&] {
            // Reading uses the messages up, so they are filled again. The collection then clears
            // the lists and tables that earlier calls left behind.
            messages.refill();
            lua_gc(L, LUA_GCCOLLECT, 0);
        });
    state.counters["offers"] = double(BrowseOffers);
    // The things end before the resources they were loaded through, and the Lua state, opened
    // first, is closed last.
    g_things.terminate();
    g_resources.terminate();
    g_lua.closeLuaState();
}

} // namespace

// With manual time the library takes the times handed to the state instead of its own clock around
// the loop. The fixed iteration count replaces its search for a suitable number.
BENCHMARK(BM_StorePageAgainstRawTables)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_MarketBrowseAgainstRawCalls)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);
