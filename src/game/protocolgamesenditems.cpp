// The messages about things, items, containers and the supply stash.
#include "game/protocolgame.h"
#include "game/protocolgamesendmessage.h"

using namespace sendmessage;

namespace {

constexpr int FeatureBrowseField = 58;
constexpr int FeatureContainerPagination = 40;
constexpr int FeatureSeekFlag = 113;
// From this version on, the quick loot message carries its variant byte.
constexpr uint16_t QuickLootVariantVersion = 1332;

}

// Shares opcode 0x77 with sendEquipItemId. Here the last field is a count whose width follows the
// double-count feature; without it only the low byte is sent, so 300 would go out as 44.
void ProtocolGame::sendEquipItem(uint16_t itemId, uint16_t countOrSubType)
{
    const OutputMessagePtr message = withOpcode(0x77);
    message->addU16(itemId);
    addCount(*message, countOrSubType);
    send(message);
}

// The tier is always one byte, whatever the double-count feature says.
void ProtocolGame::sendEquipItemId(uint16_t itemId, uint8_t tier)
{
    const OutputMessagePtr message = withOpcode(0x77);
    message->addU16(itemId);
    message->addU8(tier);
    send(message);
}

// The source is a full thing of eight bytes: five for the position, two for the id, one for the
// stack position. The destination is a bare position, as no thing is named there.
void ProtocolGame::sendMove(const Position& fromPos, uint16_t thingId, uint8_t stackPos, const Position& toPos,
                            uint16_t count)
{
    const OutputMessagePtr message = withOpcode(0x78);
    addThing(*message, fromPos, thingId, stackPos);
    addPosition(*message, toPos);
    addCount(*message, count);
    send(message);
}

void ProtocolGame::sendUseItem(const Position& position, uint16_t itemId, uint8_t stackPos, uint8_t index)
{
    const OutputMessagePtr message = withOpcode(0x82);
    addThing(*message, position, itemId, stackPos);
    message->addU8(index);
    send(message);
}

// Both ends are full things, source first, so the message is always 17 bytes with its opcode.
void ProtocolGame::sendUseItemWith(const Position& fromPos, uint16_t itemId, uint8_t fromStackPos,
                                   const Position& toPos, uint16_t toThingId, uint8_t toStackPos)
{
    const OutputMessagePtr message = withOpcode(0x83);
    addThing(*message, fromPos, itemId, fromStackPos);
    addThing(*message, toPos, toThingId, toStackPos);
    send(message);
}

// The target is a four-byte creature id in place of the second thing that sendUseItemWith writes.
void ProtocolGame::sendUseOnCreature(const Position& position, uint16_t itemId, uint8_t stackPos, uint32_t creatureId)
{
    const OutputMessagePtr message = withOpcode(0x84);
    addThing(*message, position, itemId, stackPos);
    message->addU32(creatureId);
    send(message);
}

void ProtocolGame::sendRotateItem(const Position& position, uint16_t thingId, uint8_t stackPos)
{
    const OutputMessagePtr message = withOpcode(0x85);
    addThing(*message, position, thingId, stackPos);
    send(message);
}

void ProtocolGame::sendWrapItem(const Position& position, uint16_t thingId, uint8_t stackPos)
{
    const OutputMessagePtr message = withOpcode(0x8B);
    addThing(*message, position, thingId, stackPos);
    send(message);
}

void ProtocolGame::sendLook(const Position& position, uint16_t thingId, uint8_t stackPos)
{
    const OutputMessagePtr message = withOpcode(0x8C);
    addThing(*message, position, thingId, stackPos);
    send(message);
}

void ProtocolGame::sendLookCreature(uint32_t creatureId)
{
    send(withU32(0x8D, creatureId));
}

void ProtocolGame::sendCloseContainer(uint8_t containerId)
{
    send(withU8(0x87, containerId));
}

void ProtocolGame::sendUpContainer(uint8_t containerId)
{
    send(withU8(0x88, containerId));
}

void ProtocolGame::sendRefreshContainer(uint8_t containerId)
{
    send(withU8(0xCA, containerId));
}

void ProtocolGame::sendBrowseField(const Position& position)
{
    // Without the feature the request is dropped silently, and the caller is not told.
    if (!has(FeatureBrowseField))
        return;
    const OutputMessagePtr message = withOpcode(0xCB);
    addPosition(*message, position);
    send(message);
}

void ProtocolGame::sendSeekInContainer(uint8_t containerId, uint16_t index)
{
    if (!has(FeatureContainerPagination))
        return;
    const OutputMessagePtr message = withOpcode(0xCC);
    message->addU8(containerId);
    message->addU16(index);
    // With this feature the message has one more byte, always sent as 0 here.
    if (has(FeatureSeekFlag))
        message->addU8(0);
    send(message);
}

void ProtocolGame::sendEditText(uint32_t id, const std::string& text)
{
    const OutputMessagePtr message = withOpcode(0x89);
    message->addU32(id);
    message->addString(text);
    send(message);
}

void ProtocolGame::sendEditList(uint32_t id, uint8_t doorId, const std::string& text)
{
    const OutputMessagePtr message = withOpcode(0x8A);
    // The door goes before the id, the reverse of the parameter order.
    message->addU8(doorId);
    message->addU32(id);
    message->addString(text);
    send(message);
}

void ProtocolGame::sendRequestItemInfo(uint16_t itemId, uint8_t subType, uint8_t index)
{
    const OutputMessagePtr message = withOpcode(0xF3);
    // The sub type goes before the item id, unlike in the parameter list.
    message->addU8(subType);
    message->addU16(itemId);
    message->addU8(index);
    send(message);
}

// Inspection kind 0 names a place on the map, so it carries a position where the kinds of
// sendInspectionObject carry an item id and a count.
void ProtocolGame::sendInspectionNormalObject(const Position& position)
{
    const OutputMessagePtr message = withOpcode(0xCD);
    message->addU8(0);
    addPosition(*message, position);
    send(message);
}

// Shares opcode 0xCD with sendInspectionNormalObject, and the type byte tells the layouts apart.
// Kind 0 is refused here because it needs a position; any type but 1, 3 and 4 sends nothing.
void ProtocolGame::sendInspectionObject(uint8_t inspectionType, uint16_t itemId, uint8_t itemCount)
{
    // Only the kinds that name an object by item id.
    if (inspectionType != 1 && inspectionType != 3 && inspectionType != 4)
        return;
    const OutputMessagePtr message = withOpcode(0xCD);
    message->addU8(inspectionType);
    message->addU16(itemId);
    message->addU8(itemCount);
    send(message);
}

void ProtocolGame::sendStashWithdraw(uint16_t itemId, uint32_t count, uint8_t stackPos)
{
    const OutputMessagePtr message = withOpcode(0x28);
    // Stash messages share opcode 0x28, and this byte is the action that sendStashStow takes as a
    // parameter. Withdrawing is fixed at 3 and names no position.
    message->addU8(3);
    message->addU16(itemId);
    message->addU32(count);
    message->addU8(stackPos);
    send(message);
}

void ProtocolGame::sendStashStow(const Position& position, uint16_t itemId, uint32_t count, uint8_t stackPos,
                                 uint8_t action)
{
    const OutputMessagePtr message = withOpcode(0x28);
    message->addU8(action);
    addThing(*message, position, itemId, stackPos);
    // Action 0 stows one stack: it says how much of it.
    if (action == 0)
        message->addU32(count);
    send(message);
}

void ProtocolGame::sendQuickLoot(uint8_t variant, const Position& position, uint16_t itemId, uint8_t stackPos)
{
    const OutputMessagePtr message = withOpcode(0x8F);
    // Older versions have no variant byte, but the variant still decides below whether the item is
    // written.
    if (clientVersion() >= QuickLootVariantVersion)
        message->addU8(variant);
    addPosition(*message, position);
    // Variant 2 is described by its position alone. At version 1332 it takes 7 bytes with the
    // opcode, while other variants add the item id and stack position for 10.
    if (variant != 2) {
        message->addU16(itemId);
        message->addU8(stackPos);
    }
    send(message);
}

void ProtocolGame::sendQuickLootBlackWhiteList(uint8_t filter, uint16_t size, const std::vector<uint16_t>& itemIds)
{
    const OutputMessagePtr message = withOpcode(0x91);
    message->addU8(filter);
    // Written as the caller gave it, while the loop writes every id in the list, so size must
    // equal itemIds.size() for the message to be read correctly.
    message->addU16(size);
    for (const uint16_t itemId : itemIds)
        message->addU16(itemId);
    send(message);
}

void ProtocolGame::sendOpenContainerQuickLoot(uint8_t action, uint8_t category, const Position& position,
                                              uint16_t itemId, uint8_t stackPos, bool useMainAsFallback)
{
    const OutputMessagePtr message = withOpcode(0x90);
    message->addU8(action);
    // The action decides what follows it. Actions 0 and 4 assign a container, so they send the
    // category and the thing; 3 sends only the fallback flag; 1, 2, 5 and 6 send only the
    // category. Arguments an action does not use are ignored.
    switch (action) {
        case 0:
        case 4:
            message->addU8(category);
            addThing(*message, position, itemId, stackPos);
            break;
        case 3: message->addU8(useMainAsFallback ? 1 : 0); break;
        case 1:
        case 2:
        case 5:
        case 6: message->addU8(category); break;
        // An unknown action is still sent, as the opcode and the action byte alone.
        default: break;
    }
    send(message);
}
