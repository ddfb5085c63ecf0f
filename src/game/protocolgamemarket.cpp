// The server's market messages: entering the market, the offers of a
// browse and the details and statistics of one item, all handed to Lua.
#include <chrono>
#include <string>
#include <tuple>
#include <vector>

#include "game/game.h"
#include "game/gameevent.h"
#include "game/protocolgame.h"
#include "game/wirecount.h"
#include "net/inputmessage.h"
#include "world/localplayer.h"

namespace {

// From this version a browse type is one byte instead of two and the statistics are read in wide
// form.
constexpr uint16_t TieredMarketVersion = 1281;
constexpr uint16_t WideEnterValueVersion = 981;
constexpr uint16_t EnterVocationVersion = 950;
constexpr uint8_t BrowseItemKind = 3;
constexpr int32_t NoEnterValue = -1;
// The least bytes an offer takes on the wire: timestamp, counter, amount
// and a 32-bit price.
constexpr size_t LeastOfferBytes = 12;
constexpr int64_t SecondsPerDay = 86400;

uint16_t version()
{
    return g_game.getClientVersion();
}

// The start of the current UTC day; the statistics take the day before it.
int64_t currentDay()
{
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // At 90000 seconds the remainder is 3600, which leaves 86400, the midnight just passed.
    return now - now % SecondsPerDay;
}

using StatisticArray = std::tuple<int64_t, uint8_t, uint32_t, uint64_t, uint64_t, uint64_t>;

// Flattens the records into tuples; their field order is what the Lua handler gets.
std::vector<StatisticArray> statisticArrays(const std::vector<MarketStatistic>& statistics)
{
    std::vector<StatisticArray> arrays;
    arrays.reserve(statistics.size());
    for (const MarketStatistic& s : statistics)
        arrays.emplace_back(s.time, s.side, s.transactions, s.amounts[0], s.amounts[1], s.amounts[2]);
    return arrays;
}

} // namespace

void ProtocolGame::parseMarketEnter(const InputMessagePtr& msg)
{
    const uint16_t v = version();
    const uint8_t countByte = msg->getU8();
    const uint16_t itemCount = msg->getU16();
    const auto items = wirecount::readList(*msg, itemCount, 4, [&] {
        const uint16_t itemId = msg->getU16();
        // Id and tier are read in statements of their own, so the tuple's arguments hold just one
        // read and their evaluation order does not matter.
        const uint8_t tier = readItemTier(msg, itemId, v);
        return std::tuple<uint16_t, uint8_t, uint16_t>(itemId, tier, msg->getU16());
    });
    // The message holds no value and no vocation, so both places are filled with -1 to keep the
    // argument order of parseMarketEnterOld. The entries differ: here they carry a tier.
    gameevent::raise("onMarketEnter", items, countByte, NoEnterValue, NoEnterValue);
}

void ProtocolGame::parseMarketEnterOld(const InputMessagePtr& msg)
{
    const uint16_t v = version();
    const uint64_t value = v >= WideEnterValueVersion ? msg->getU64() : msg->getU32();
    uint8_t vocation = 0;
    // From 950 the vocation is no longer on the wire and comes from the local player; it stays 0
    // without one.
    if (v < EnterVocationVersion)
        vocation = msg->getU8();
    else if (const auto& player = localPlayer())
        vocation = player->getVocation();
    const uint8_t countByte = msg->getU8();
    const uint16_t itemCount = msg->getU16();
    const auto items = wirecount::readList(*msg, itemCount, 4, [&] {
        const uint16_t itemId = msg->getU16();
        return std::tuple<uint16_t, uint16_t>(itemId, msg->getU16());
    });
    gameevent::raise("onMarketEnter", items, countByte, value, vocation);
}

void ProtocolGame::parseMarketBrowse(const InputMessagePtr& msg)
{
    uint16_t requestType = 0;
    if (version() < TieredMarketVersion) {
        requestType = msg->getU16();
    } else {
        // The byte 3 announces an item, whose id then replaces it: a 3 followed by the id 3500
        // gives a requestType of 3500. The byte after a classified id is read only to get past it.
        requestType = msg->getU8();
        if (requestType == BrowseItemKind) {
            requestType = msg->getU16();
            if (hasClassification(requestType))
                msg->getU8();
        }
    }

    std::vector<std::tuple<uint8_t, uint16_t, uint16_t, uint16_t, uint64_t, uint8_t, uint32_t, uint16_t, uint8_t>> offers;
    // Runs parallel to offers: texts[i] is the player name of offers[i], so both must grow in the
    // same pass.
    std::vector<std::string> texts;
    for (uint8_t side = 0; side < 2; ++side) {
        const uint32_t count = msg->getU32();
        // Memory is reserved by this figure, not by the raw count.
        const size_t room = wirecount::reservable(*msg, count, LeastOfferBytes);
        offers.reserve(offers.size() + room);
        texts.reserve(texts.size() + room);
        for (uint32_t i = 0; i < count; ++i) {
            MarketOffer offer = readMarketOffer(msg, side, requestType);
            offers.emplace_back(offer.side, offer.amount, offer.counter, offer.itemId, offer.price, offer.state,
                                offer.timestamp, offer.browseKind, offer.tier);
            texts.push_back(std::move(offer.playerName));
        }
    }
    gameevent::raise("onMarketBrowse", offers, texts);
}

void ProtocolGame::parseMarketDetail(const InputMessagePtr& msg)
{
    const uint16_t v = version();
    const uint16_t itemId = msg->getU16();
    const uint8_t tier = readItemTier(msg, itemId, v);
    const auto descriptions = readMarketDescriptions(msg, v);
    // Taken once, so both sides are dated from the same day even if midnight passes between the
    // two reads.
    const int64_t day = currentDay();
    const bool wide = v >= TieredMarketVersion;
    const auto first = readMarketStatistics(msg, 0, day, wide);
    const auto second = readMarketStatistics(msg, 1, day, wide);
    gameevent::raise("onMarketDetail", itemId, descriptions, statisticArrays(first), statisticArrays(second), tier);
}
