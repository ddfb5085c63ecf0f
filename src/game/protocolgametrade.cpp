// The server's coin, store-purchase and trade messages, and the dispatch of
// every market, store, coin and trade opcode.
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "game/coinbalances.h"
#include "game/game.h"
#include "game/gameevent.h"
#include "game/protocolgame.h"
#include "net/inputmessage.h"
#include "world/item.h"
#include "world/localplayer.h"

namespace {

// Routes the market, store, coin and trade opcodes to their parse methods, and reads the coin,
// purchase and trade messages itself. Versions and features choose field widths and optional
// fields, so each method must take its fields in wire order and read past the ones it does not
// use. Results leave in two ways: coin and purchase news as events for Lua, player and NPC trades
// through calls on g_game. The money shown with the player's goods comes from the message in older
// versions and from the local player's balances in newer ones.
constexpr int FeatureNpcName = 5;
constexpr int FeatureWideGoodsCounts = 39;
constexpr int FeatureFourthCoinBalance = 92;
constexpr int FeatureWidePlayerMoney = 98;
constexpr uint16_t TieredMarketVersion = 1281;
constexpr uint16_t NewStoreVersion = 1291;
constexpr uint16_t WideNpcTradeVersion = 900;
constexpr uint16_t WideGoodsListVersion = 1334;

bool has(int feature)
{
    return g_game.getFeature(feature);
}

uint16_t version()
{
    return g_game.getClientVersion();
}

// Two balances together, held at the largest amount instead of wrapping
// round to a small one.
uint64_t saturatingSum(uint64_t first, uint64_t second)
{
    // The test subtracts instead of adding, so it cannot itself overflow. With `first` one below
    // the maximum and `second` 5, `first` exceeds the maximum minus 5, and the maximum is
    // returned.
    return first > std::numeric_limits<uint64_t>::max() - second ? std::numeric_limits<uint64_t>::max() : first + second;
}

// A trade offer: the trader's name, formatted, and the items.
std::pair<std::string, std::vector<ItemPtr>> readTradeOffer(ProtocolGame& protocol, const InputMessagePtr& msg)
{
    // The name, the count and the items follow one another on the wire, so the name is read on its
    // own line first. A count of 0 gives an empty offer.
    std::string name = g_game.formatCreatureName(msg->getString());
    const uint8_t count = msg->getU8();
    std::vector<ItemPtr> items;
    for (uint8_t i = 0; i < count; ++i)
        items.push_back(protocol.getItem(msg));
    return {std::move(name), std::move(items)};
}

} // namespace

bool ProtocolGame::dispatchTradeMessage(uint8_t opcode, const InputMessagePtr& message)
{
    switch (opcode) {
        case 0x19: parseStoreByteNotice(message); return true;
        case 0x7A: parseOpenNpcTrade(message); return true;
        case 0x7B: parsePlayerGoods(message); return true;
        case 0x7D: parseOwnTrade(message); return true;
        case 0x7E: parseCounterTrade(message); return true;
        case 0xDF: parseCoinBalance(message); return true;
        case 0xE0: parseStoreError(message); return true;
        case 0xEA: parseStoreOfferDescriptions(message); return true;
        case 0xF2: parseCoinBalanceUpdating(message); return true;
        case 0xF6:
            // The same opcode has two layouts, and the version picks the parser; both count as
            // handled.
            if (version() >= TieredMarketVersion)
                parseMarketEnter(message);
            else
                parseMarketEnterOld(message);
            return true;
        case 0xF8: parseMarketDetail(message); return true;
        case 0xF9: parseMarketBrowse(message); return true;
        case 0xFB: parseStoreCategories(message); return true;
        case 0xFC: parseStoreOffers(message); return true;
        case 0xFD: parseStoreTransactionHistory(message); return true;
        case 0xFE: parseCompleteStorePurchase(message); return true;
        default: return false;
    }
}

void ProtocolGame::parseCoinBalance(const InputMessagePtr& msg)
{
    coinbalances::store(localPlayer(), coinbalances::read(*msg));
}

void ProtocolGame::parseCoinBalanceUpdating(const InputMessagePtr& msg)
{
    if (version() < NewStoreVersion) {
        msg->getU8();
        return;
    }
    // A zero here ends the message, with no balances and no event. Otherwise two bytes and three
    // 32-bit values follow, or four with the feature, and only the first two values reach Lua.
    if (msg->getU8() == 0)
        return;
    msg->getU8();
    msg->getU8();
    const uint32_t first = msg->getU32();
    const uint32_t second = msg->getU32();
    msg->getU32();
    if (has(FeatureFourthCoinBalance))
        msg->getU32();
    gameevent::raise("onParseStoreGetCoin", first, second);
}

void ProtocolGame::parseCompleteStorePurchase(const InputMessagePtr& msg)
{
    msg->getU8();
    const std::string text = msg->getString();
    // Before version 1291 the new balances follow the text, so Lua hears of the coins ahead of the
    // purchase status. Later versions carry no balances here.
    if (version() < NewStoreVersion) {
        const uint32_t first = msg->getU32();
        const uint32_t second = msg->getU32();
        gameevent::raise("onParseStoreGetCoin", first, second);
    }
    gameevent::raise("onParseStoreGetPurchaseStatus", text);
}

void ProtocolGame::parseOwnTrade(const InputMessagePtr& msg)
{
    const auto [name, items] = readTradeOffer(*this, msg);
    g_game.processOwnTrade(name, items);
}

void ProtocolGame::parseCounterTrade(const InputMessagePtr& msg)
{
    const auto [name, items] = readTradeOffer(*this, msg);
    g_game.processCounterTrade(name, items);
}

void ProtocolGame::parseOpenNpcTrade(const InputMessagePtr& msg)
{
    if (has(FeatureNpcName))
        msg->getString();
    if (version() >= TieredMarketVersion) {
        msg->getU16();
        msg->getString();
    }
    // The count grew from one byte to two with version 900, so older versions can list at most 255
    // goods.
    const uint16_t count = version() >= WideNpcTradeVersion ? msg->getU16() : msg->getU8();
    std::vector<std::tuple<ItemPtr, std::string, uint32_t, uint32_t, uint32_t>> goods;
    for (uint16_t i = 0; i < count; ++i) {
        const ItemPtr item = Item::create(msg->getU16());
        item->setCount(msg->getU8());
        std::string name = msg->getString();
        const uint32_t weight = msg->getU32();
        const uint32_t buyPrice = msg->getU32();
        // The last price is the only read among these arguments. The other fields were read into
        // locals beforehand, so the unspecified order of argument evaluation cannot mix them up.
        goods.emplace_back(item, std::move(name), weight, buyPrice, msg->getU32());
    }
    g_game.processOpenNpcTrade(goods);
}

void ProtocolGame::parsePlayerGoods(const InputMessagePtr& msg)
{
    uint64_t amount = 0;
    const auto& player = localPlayer();
    // From version 1281 on the message carries no amount, and the player's resource balances 0 and
    // 1 are added instead: 300 and 700 give 1000. Without a local player the amount stays 0 and
    // the goods are still read.
    if (version() < TieredMarketVersion)
        amount = has(FeatureWidePlayerMoney) ? msg->getU64() : msg->getU32();
    else if (player)
        amount = saturatingSum(player->getResourceBalance(static_cast<Kvn::ResourceTypes_t>(0)),
                               player->getResourceBalance(static_cast<Kvn::ResourceTypes_t>(1)));
    const uint16_t count = version() >= WideGoodsListVersion ? msg->getU16() : msg->getU8();
    std::vector<std::tuple<ItemPtr, uint32_t>> goods;
    for (uint16_t i = 0; i < count; ++i) {
        const ItemPtr item = Item::create(msg->getU16());
        // The width of each count depends on a feature, while the width of the list's length above
        // depends on the version; the two change independently.
        goods.emplace_back(item, has(FeatureWideGoodsCounts) ? msg->getU16() : msg->getU8());
    }
    g_game.processPlayerGoods(amount, goods);
}
