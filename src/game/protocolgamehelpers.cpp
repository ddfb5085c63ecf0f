// The exiva options, the kill tracker, the quick-loot containers, passive
// cooldowns, the harmony and serene state, player helpers and item
// information lists.
#include <tuple>

#include "core/logger.h"
#include "game/game.h"
#include "game/gameevent.h"
#include "game/protocolgame.h"
#include "game/wirecount.h"
#include "net/inputmessage.h"
#include "world/item.h"
#include "world/localplayer.h"
#include "world/map.h"
#include "world/outfitluacasts.h"

namespace {

// Reads a set of unrelated messages and passes most of them to Lua-facing events, while harmony
// and helper messages act on the player or the game instead. Lists go through wirecount::readList,
// with the smallest size an entry can have. Where a leading kind byte selects the layout, only the
// bytes belonging to that kind are read.
constexpr uint16_t LootContainerTypeVersion = 1332;

std::vector<std::string> readStrings(InputMessage& msg)
{
    // Two bytes is the length field of an empty string, the smallest entry possible.
    return wirecount::readList(msg, msg.getU16(), 2, [&] { return msg.getString(); });
}

} // namespace

void ProtocolGame::parseExivaOptions(const InputMessagePtr& message)
{
    InputMessage& msg = *message;
    bool flags[6];
    // Six flag bytes come first, then four string lists, each with its own count. The event
    // receives them in exactly this order.
    for (bool& flag : flags)
        flag = msg.getU8() != 0;
    std::vector<std::string> lists[4];
    for (std::vector<std::string>& list : lists)
        list = readStrings(msg);
    gameevent::raise("onReceiveExivaOptions", flags[0], flags[1], flags[2], flags[3], flags[4], flags[5], lists[0],
                     lists[1], lists[2], lists[3]);
}

void ProtocolGame::parseKillTracker(const InputMessagePtr& message)
{
    const std::string name = message->getString();
    const Outfit outfit = getOutfit(message, false);
    // The items follow the outfit, so getOutfit has to consume its part in full before the count
    // byte is read. The 2 is the size of an item id.
    const std::vector<ItemPtr> items =
        wirecount::readList(*message, message->getU8(), 2, [&] { return getItem(message); });
    gameevent::raise("onKillTracker", name, outfit, items);
}

void ProtocolGame::parseLootContainers(const InputMessagePtr& message)
{
    InputMessage& msg = *message;
    const bool flag = msg.getU8() != 0;
    const bool withType = g_game.getClientVersion() >= LootContainerTypeVersion;
    // An entry is three bytes, or five from 1332 on; the smaller size is passed for both. Older
    // clients get 0 as the third value.
    const auto containers = wirecount::readList(msg, msg.getU8(), 3, [&] {
        const uint8_t category = msg.getU8();
        const uint16_t first = msg.getU16();
        // The tuple's types are written out because the conditional with a plain 0 yields an int.
        return std::tuple<uint8_t, uint16_t, uint16_t>(category, first, withType ? msg.getU16() : 0);
    });
    gameevent::raise("onQuickLootContainers", flag, containers);
}

void ProtocolGame::parsePassiveData(const InputMessagePtr& message)
{
    InputMessage& msg = *message;
    msg.getU8();
    const uint8_t kind = msg.getU8();
    // Only kind 0 raises an event. Kind 1 has two bytes that are read and dropped, and for other
    // kinds nothing more is read.
    if (kind == 0) {
        const uint32_t first = msg.getU32();
        const uint32_t second = msg.getU32();
        const bool flag = msg.getU8() != 0;
        gameevent::raise("onPassiveData", first, second, flag);
    } else if (kind == 1) {
        msg.getU8();
        msg.getU8();
    }
}

void ProtocolGame::parseHarmonyState(const InputMessagePtr& message)
{
    const uint8_t kind = message->getU8();
    // Kinds above 2 have no value byte to read here, so the return comes before that read.
    if (kind > 2)
        return;
    const uint8_t value = message->getU8();
    // A protocol made from Lua has no player to change.
    const LocalPlayerPtr& player = localPlayer();
    if (kind == 0 && player)
        player->setHarmony(value);
    else if (kind == 1 && player)
        player->setSerene(value != 0);
    else if (kind == 2)
        g_logger.debug("unused {} TO-DO L4381", value);
}

void ProtocolGame::parsePlayerHelpers(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    const uint16_t helpers = message->getU16();
    // The id only decides whether the creature is known; the game is given the helper count alone.
    // Both fields are read before the lookup, so an unknown id still leaves the message fully
    // read.
    if (g_map.getCreatureById(id))
        g_game.processPlayerHelpers(helpers);
    else
        g_logger.debug("ProtocolGame::parsePlayerHelpers: could not get creature with id {}", id);
}

void ProtocolGame::parseItemInfo(const InputMessagePtr& message)
{
    InputMessage& msg = *message;
    const bool wideCount = g_game.getFeature(GameFeatures::FeatureDoubleCounts);
    // Five bytes is an id, a one-byte count and an empty text; with wide counts an entry takes at
    // least six.
    const auto entries = wirecount::readList(msg, msg.getU8(), 5, [&] {
        const ItemPtr item = Item::create(msg.getU16());
        item->setCount(wideCount ? msg.getU16() : msg.getU8());
        return std::tuple<ItemPtr, std::string>(item, msg.getString());
    });
    gameevent::raise("onItemInfo", entries);
}
