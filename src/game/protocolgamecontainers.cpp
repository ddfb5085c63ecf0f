// The container windows and the inventory slots: read here, kept by the
// game, which raises their events.
#include "game/game.h"
#include "game/protocolgame.h"
#include "game/wirecount.h"
#include "net/inputmessage.h"
#include "world/item.h"

namespace {

// Adds the page fields to an opened container, a slot to an added item, and widens the slot of
// updates and removals from one byte to two.
constexpr int FeatureContainerPagination = 40;
constexpr int FeatureContainerQuickLootFlags = 113;
constexpr uint16_t ContainerExtraByteVersion = 1281;
constexpr uint16_t ContainerTrailerVersion = 1340;
// The least wire size of one item: its id.
constexpr size_t ItemBytes = 2;

bool has(int feature) { return g_game.getFeature(feature); }

} // namespace

// An opcode that is not listed returns false with the message untouched; dispatchCreatureMessage
// relies on that when it passes the same message on to the effect messages.
bool ProtocolGame::dispatchContainerMessage(uint8_t opcode, const InputMessagePtr& message)
{
    switch (opcode) {
        case 0x6E: parseOpenContainer(message); return true;
        case 0x6F: parseCloseContainer(message); return true;
        case 0x70: parseContainerAddItem(message); return true;
        case 0x71: parseContainerUpdateItem(message); return true;
        case 0x72: parseContainerRemoveItem(message); return true;
        case 0x78: parseAddInventoryItem(message); return true;
        default: return false;
    }
}

// Reads strictly in wire order, since the client version and two features decide which fields are
// present. Bytes that are not kept are still read to reach the fields behind them.
void ProtocolGame::parseOpenContainer(const InputMessagePtr& message)
{
    InputMessage& msg = *message;
    const uint8_t id = msg.getU8();
    const ItemPtr containerItem = getItem(message);
    const std::string name = msg.getString();
    const uint8_t capacity = msg.getU8();
    const bool hasParent = msg.getU8() != 0;
    const uint16_t version = g_game.getClientVersion();
    if (version >= ContainerExtraByteVersion)
        msg.getU8();
    // What the game is told when the client has no pagination: an unlocked container without
    // pages, with size and first index 0.
    bool unlocked = true;
    bool hasPages = false;
    uint16_t size = 0;
    uint16_t firstIndex = 0;
    if (has(FeatureContainerPagination)) {
        unlocked = msg.getU8() != 0;
        hasPages = msg.getU8() != 0;
        size = msg.getU16();
        firstIndex = msg.getU16();
    }
    const uint8_t count = msg.getU8();
    std::vector<ItemPtr> items = wirecount::readList(msg, count, ItemBytes, [&] { return getItem(message); });
    // A byte, a count and that many pairs of a byte and a string, all dropped; the trailer of
    // newer versions comes after them.
    if (has(FeatureContainerQuickLootFlags)) {
        msg.getU8();
        const uint8_t pairs = msg.getU8();
        for (int i = 0; i < pairs; ++i) {
            msg.getU8();
            msg.getString();
        }
    }
    if (version >= ContainerTrailerVersion) {
        msg.getU8();
        msg.getU8();
    }
    g_game.processOpenContainer(id, containerItem, name, capacity, hasParent, items, unlocked, hasPages, size,
                                firstIndex);
}

void ProtocolGame::parseCloseContainer(const InputMessagePtr& message)
{
    g_game.processCloseContainer(message->getU8());
}

void ProtocolGame::parseContainerAddItem(const InputMessagePtr& message)
{
    const uint8_t id = message->getU8();
    // Without pagination the message has no slot, so no byte is read and the game gets 0.
    const uint16_t slot = has(FeatureContainerPagination) ? message->getU16() : 0;
    const ItemPtr item = getItem(message);
    g_game.processContainerAddItem(id, item, slot);
}

void ProtocolGame::parseContainerUpdateItem(const InputMessagePtr& message)
{
    const uint8_t id = message->getU8();
    // Here the slot is sent either way, in two bytes with pagination and in one without.
    const uint16_t slot = has(FeatureContainerPagination) ? message->getU16() : message->getU8();
    const ItemPtr item = getItem(message);
    g_game.processContainerUpdateItem(id, slot, item);
}

void ProtocolGame::parseContainerRemoveItem(const InputMessagePtr& message)
{
    const uint8_t id = message->getU8();
    uint16_t slot = 0;
    // Stays null without pagination or when the id sent is 0. A nonzero id has already been taken
    // from the message, so it is handed to getItem along with it.
    ItemPtr lastItem;
    if (has(FeatureContainerPagination)) {
        slot = message->getU16();
        // The next page's first item, when there is one, takes the freed place.
        if (const uint16_t lastItemId = message->getU16(); lastItemId != 0)
            lastItem = getItem(message, lastItemId);
    } else {
        slot = message->getU8();
    }
    g_game.processContainerRemoveItem(id, slot, lastItem);
}

void ProtocolGame::parseAddInventoryItem(const InputMessagePtr& message)
{
    const uint8_t slot = message->getU8();
    const ItemPtr item = getItem(message);
    g_game.processInventoryChange(slot, item);
}
