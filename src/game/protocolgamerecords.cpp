// The records several handlers read alike: compact counts, description
// pairs, item tiers, market descriptions, offers and statistics, character
// inspections, daily rewards and creature vocations.

#include <algorithm>

#include "game/gameevent.h"
#include "game/game.h"
#include "game/protocolgame.h"
#include "game/wirecount.h"
#include "net/inputmessage.h"
#include "things/thingtypemanager.h"
#include "world/creature.h"
#include "world/map.h"

namespace {

constexpr int FeatureMarketAttribute16 = 110;
constexpr int FeatureWingsAurasEffectsShader = 118;
constexpr uint8_t MarketAttributeWithFeature = 16;
// Browse kinds that list offers of several items, or the player's own.
bool listsItemIds(uint16_t kind) { return kind == 1 || kind == 2 || kind == 65534 || kind == 65535; }

} // namespace

// The first byte picks the form. Below 64 it is the value itself. From 64 to 127 it holds the high
// part of a two-byte value, so 65 then 10 gives 1 * 256 + 10 = 266, and the largest such value is
// 63 * 256 + 255 = 16383. From 128 up it only marks that three more bytes follow, highest first,
// and adds nothing to the result.
uint32_t ProtocolGame::readCompactCount(const InputMessagePtr& msg)
{
    const uint8_t first = msg->getU8();
    if (first < 64)
        return first;
    if (first < 128)
        return (first - 64u) * 256u + msg->getU8();
    // Three separate statements fix the order of the reads; within one expression the compiler
    // could evaluate the calls in another order.
    const uint32_t x = msg->getU8();
    const uint32_t y = msg->getU8();
    const uint32_t z = msg->getU8();
    return x * 65536u + y * 256u + z;
}

DescriptionPairs ProtocolGame::readDescriptionPairs(const InputMessagePtr& msg, size_t count)
{
    return wirecount::readList(*msg, count, 4, [&] {
        // The key is read in its own statement because arguments of one call have no fixed order,
        // and the value could otherwise be read first.
        std::string key = msg->getString();
        return DescriptionPairs::value_type(std::move(key), msg->getString());
    });
}

// An item with no type, or with a null one, counts as unclassified, so readItemTier reads no byte
// for it.
bool ProtocolGame::hasClassification(uint16_t itemId)
{
    const ThingTypePtr& type = g_things.getThingType(itemId, ThingCategoryItem);
    return type && !type->isNull() && type->getClassification() != 0;
}

// The tier byte is on the wire only after version 1280 and only for a classified item; otherwise
// the tier is 0 and nothing is consumed. The local item types thus decide how many bytes are read,
// and a wrong answer would shift every later field.
uint8_t ProtocolGame::readItemTier(const InputMessagePtr& msg, uint16_t itemId, uint16_t version)
{
    return version > 1280 && hasClassification(itemId) ? msg->getU8() : 0;
}

std::map<uint16_t, std::string> ProtocolGame::readMarketDescriptions(const InputMessagePtr& msg, uint16_t version)
{
    std::map<uint16_t, std::string> descriptions;
    const uint8_t count = getMarketDescriptionCount(version);
    // The counter is wider than count: with eight bits and a count of 255 it would wrap to 0 and
    // the loop would not end.
    for (uint16_t attribute = 1; attribute <= count; ++attribute) {
        // Without the feature, attribute 16 has no field in the message, so it is passed over
        // without reading.
        if (attribute == MarketAttributeWithFeature && !g_game.getFeature(FeatureMarketAttribute16))
            continue;
        // A zero length means an empty text. Its two bytes still have to be consumed, and the
        // attribute gets no entry in the map.
        if (msg->peekU16() == 0) {
            msg->getU16();
            continue;
        }
        descriptions[attribute] = msg->getString();
    }
    return descriptions;
}

MarketOffer ProtocolGame::readMarketOffer(const InputMessagePtr& msg, uint8_t side, uint16_t browseKind)
{
    const uint16_t version = g_game.getClientVersion();
    MarketOffer offer;
    offer.side = side;
    offer.browseKind = browseKind;
    offer.timestamp = msg->getU32();
    offer.counter = msg->getU16();
    // Only these lists name the item in each offer. For other kinds the browse kind is itself the
    // item id, and the tier keeps its default.
    if (listsItemIds(browseKind)) {
        offer.itemId = msg->getU16();
        offer.tier = readItemTier(msg, offer.itemId, version);
    } else {
        offer.itemId = browseKind;
    }
    offer.amount = msg->getU16();
    // The price grows from four to eight bytes at 1281, the same version from which readItemTier
    // may read a tier.
    offer.price = version >= 1281 ? msg->getU64() : msg->getU32();
    // Kinds 1 and 65535 end with a state byte, kinds 2 and 65534 with nothing more, and browsing a
    // single item ends with the player's name.
    if (browseKind == 1 || browseKind == 65535)
        offer.state = msg->getU8();
    else if (browseKind != 2 && browseKind != 65534)
        offer.playerName = msg->getString();
    // Raised once the offer is complete, so listeners get it before the caller does.
    gameevent::raise("onMarketReadOffer", offer.side, offer.amount, offer.counter, offer.itemId, offer.playerName,
                     offer.price, offer.state, offer.timestamp, offer.browseKind, offer.tier);
    return offer;
}

std::vector<MarketStatistic> ProtocolGame::readMarketStatistics(const InputMessagePtr& msg, uint8_t side,
                                                                int64_t baseTime, bool wide)
{
    std::vector<MarketStatistic> statistics;
    const uint8_t count = msg->getU8();
    for (uint8_t i = 0; i < count; ++i) {
        MarketStatistic statistic;
        statistic.time = baseTime - 86400;
        statistic.side = side;
        statistic.transactions = msg->getU32();
        // The caller's wide flag sets the width of every amount, eight bytes or four; the
        // transaction count stays at four either way.
        for (uint64_t& amount : statistic.amounts)
            amount = wide ? msg->getU64() : msg->getU32();
        statistics.push_back(statistic);
    }
    return statistics;
}

// The caller has already read itemCount and playerId. The items come first, then the name, the
// outfit with its extras, and last the character's own details, each list led by a one-byte count.
CharacterInspection ProtocolGame::readCharacterInspection(const InputMessagePtr& msg, size_t itemCount,
                                                          uint32_t playerId)
{
    CharacterInspection inspection;
    inspection.playerId = playerId;
    for (size_t i = 0; i < itemCount; ++i) {
        InspectionItem entry;
        entry.slot = msg->getU8();
        entry.name = msg->getString();
        entry.item = getItem(msg);
        const uint8_t slots = msg->getU8();
        for (uint8_t s = 0; s < slots; ++s)
            entry.imbuementSlots.push_back(msg->getU16());
        entry.descriptions = readDescriptionPairs(msg, msg->getU8());
        inspection.items.push_back(std::move(entry));
    }
    inspection.playerName = msg->getString();
    // The extras follow under their own feature: the outfit's mount part is not on the wire.
    inspection.outfit = getOutfit(msg, false);
    if (g_game.getFeature(FeatureWingsAurasEffectsShader)) {
        inspection.outfit.setWings(msg->getU16());
        inspection.outfit.setAura(msg->getU16());
        inspection.outfit.setEffect(msg->getU16());
        inspection.outfit.setShader(msg->getString());
    }
    inspection.details = readDescriptionPairs(msg, msg->getU8());
    return inspection;
}

// The kind selects the layout: 1 is a list to choose from, 2 a fixed bundle. Any other kind
// consumes nothing further and returns with both lists empty.
DailyRewardEntry ProtocolGame::readDailyRewardEntry(const InputMessagePtr& msg)
{
    DailyRewardEntry entry;
    entry.kind = msg->getU8();
    if (entry.kind == 1) {
        // Two different counts follow each other: how many may be selected, then how many choices
        // are listed.
        entry.selectableCount = msg->getU8();
        const uint8_t count = msg->getU8();
        for (uint8_t i = 0; i < count; ++i) {
            DailyRewardEntry::Choice choice;
            choice.itemId = msg->getU16();
            choice.name = msg->getString();
            choice.weight = msg->getU32();
            entry.choices.push_back(std::move(choice));
        }
    } else if (entry.kind == 2) {
        const uint8_t count = msg->getU8();
        for (uint8_t i = 0; i < count; ++i) {
            // Each item kind has its own fields, and those not on the wire keep their defaults. An
            // unknown kind is still added, holding just its kind.
            DailyRewardEntry::BundleItem item;
            item.kind = msg->getU8();
            if (item.kind == 1) {
                item.id = msg->getU16();
                item.name = msg->getString();
                item.count = msg->getU8();
            } else if (item.kind == 2) {
                // Kinds 2 and 3 carry no name, so one is supplied here.
                item.name = "Prey Wildcards";
                item.count = msg->getU8();
            } else if (item.kind == 3) {
                item.id = msg->getU16();
                item.name = "XP Boost";
            }
            entry.bundle.push_back(std::move(item));
        }
    }
    return entry;
}

void ProtocolGame::setCreatureVocation(const InputMessagePtr& msg, uint32_t creatureId)
{
    // Read before the lookup, so that the byte is consumed even when the creature is unknown.
    const uint8_t vocation = msg->getU8();
    if (const CreaturePtr creature = g_map.getCreatureById(creatureId))
        creature->setVocation(vocation);
}

std::string ProtocolGame::peekUnreadBytes(const InputMessagePtr& msg, uint8_t count)
{
    // Clamps to what is left, and a negative remainder to 0: asking for 10 with 3 unread gives 3.
    // The read position does not move, and zero bytes are kept because the length is explicit.
    const int size = std::min<int>(count, std::max(msg->getUnreadSize(), 0));
    return std::string(reinterpret_cast<const char*>(msg->getReadBuffer()), static_cast<size_t>(size));
}
