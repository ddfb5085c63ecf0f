// The player's actions on things, items and containers.
#include "game/game.h"
#include "game/gameevent.h"
#include "game/protocolgame.h"
#include "things/thingtypemanager.h"
#include "world/luapositioncasts.h"
#include "world/container.h"
#include "world/creature.h"
#include "world/item.h"

namespace {

// A thing in the inventory, or without a place.
constexpr Position InventoryPosition{0xFFFF, 0, 0};
// Sent in place of a creature's id by wireId(), since a creature's own id is wider than the 16
// bits that field has.
constexpr uint16_t CreatureThingId = 99;
constexpr uint16_t LookCreatureVersion = 961;
// Written into the z of a target position by moveToParentContainer(); x and y keep naming the
// container and slot the thing lies in.
constexpr uint8_t ParentContainerFloor = 254;
constexpr int FeatureItemTiers = 86;

// A thing whose position equals a default-built Position has no place of its own, so the use
// messages name the inventory position for it instead of the default value.
Position placeOf(const ThingPtr& thing)
{
    const Position position = thing->getPosition();
    return position == Position() ? InventoryPosition : position;
}

uint16_t wireId(const ThingPtr& thing)
{
    return thing->isCreature() ? CreatureThingId : static_cast<uint16_t>(thing->getId());
}

uint8_t stackPosOf(const ThingPtr& thing)
{
    return static_cast<uint8_t>(thing->getStackPos());
}

// An id without a thing type counts as unclassified, so the null test must stay ahead of the
// getClassification() call.
bool classifiedItemType(uint16_t itemId)
{
    const ThingTypePtr& type = g_things.getThingType(itemId, ThingCategoryItem);
    return type && type->getClassification() != 0;
}

}

// From the battle list, protocol 961 and later looks a creature up by its full id, with no
// position needed. In all other cases the position, wire id and stack position go out, and a
// creature then travels as 99, so the place tells which one is meant.
void Game::look(const ThingPtr& thing, bool isBattleList)
{
    if (!canPerformGameAction() || !thing)
        return;
    if (thing->isCreature() && isBattleList && getProtocolVersion() >= LookCreatureVersion)
        m_protocolGame->sendLookCreature(thing->getId());
    else
        m_protocolGame->sendLook(thing->getPosition(), wireId(thing), stackPosOf(thing));
}

// Dropping a thing where it already lies sends nothing. A count of zero or less becomes 1, so
// move(thing, pos, -1) moves one piece, while a count of 25 is sent as 25.
void Game::move(const ThingPtr& thing, const Position& toPos, int count)
{
    if (!canPerformGameAction() || !thing || thing->getPosition() == toPos)
        return;
    const uint16_t sent = count <= 0 ? 1 : static_cast<uint16_t>(count);
    m_protocolGame->sendMove(thing->getPosition(), wireId(thing), stackPosOf(thing), toPos, sent);
}

void Game::moveToParentContainer(const ThingPtr& thing, int count)
{
    // Zero and negative counts stop here; passed on, move() would turn them into 1 and one piece
    // would move.
    if (!canPerformGameAction() || !thing || count <= 0)
        return;
    // Works on a copy, so the thing's own position stays as it is. A thing at {0xFFFF, 64, 3} gets
    // the target {0xFFFF, 64, 254}, and move() still sends 3 in the source position.
    Position position = thing->getPosition();
    position.z = ParentContainerFloor;
    move(thing, position, count);
}

void Game::rotate(const ThingPtr& thing)
{
    if (canPerformGameAction() && thing)
        m_protocolGame->sendRotateItem(thing->getPosition(), static_cast<uint16_t>(thing->getId()), stackPosOf(thing));
}

void Game::wrap(const ThingPtr& thing)
{
    if (canPerformGameAction() && thing)
        m_protocolGame->sendWrapItem(thing->getPosition(), static_cast<uint16_t>(thing->getId()), stackPosOf(thing));
}

// Sends the use and then raises onUse at once, without waiting for an answer from the server. A
// free container id goes along because using a container opens it, as open() does through the same
// message.
void Game::use(const ThingPtr& thing)
{
    if (!canPerformGameAction() || !thing)
        return;
    const Position position = placeOf(thing);
    const auto id = static_cast<uint16_t>(thing->getId());
    const uint8_t stackPos = stackPosOf(thing);
    m_protocolGame->sendUseItem(position, id, stackPos, static_cast<uint8_t>(findEmptyContainerId()));
    gameevent::raise("onUse", position, id, stackPos, 0);
}

// A creature as target is named by its id alone; other targets need position, id and stack
// position. The event hands Lua the target object itself, placed before the stack position,
// whichever message was sent.
void Game::useWith(const ItemPtr& item, const ThingPtr& toThing)
{
    if (!canPerformGameAction() || !item || !toThing)
        return;
    const Position position = placeOf(item);
    const auto id = static_cast<uint16_t>(item->getId());
    const uint8_t stackPos = stackPosOf(item);
    if (toThing->isCreature())
        m_protocolGame->sendUseOnCreature(position, id, stackPos, toThing->getId());
    else
        m_protocolGame->sendUseItemWith(position, id, stackPos, toThing->getPosition(),
                                        static_cast<uint16_t>(toThing->getId()), stackPosOf(toThing));
    gameevent::raise("onUseWith", position, id, toThing, stackPos);
}

// Uses an item by type, with no particular item object at hand, so the fixed inventory position
// stands for the place and the stack position is 0. Id 0 and ids past the end of the item type
// table are dropped before anything is sent or raised.
void Game::useInventoryItem(uint16_t itemId)
{
    if (!canPerformGameAction() || itemId == 0 || itemId >= g_things.getThingTypes(ThingCategoryItem).size())
        return;
    m_protocolGame->sendUseItem(InventoryPosition, itemId, 0, 0);
    gameevent::raise("onUse", InventoryPosition, itemId, 0, 0);
}

void Game::useInventoryItemWith(uint16_t itemId, const ThingPtr& toThing)
{
    if (!canPerformGameAction() || !toThing)
        return;
    if (toThing->isCreature())
        m_protocolGame->sendUseOnCreature(InventoryPosition, itemId, 0, toThing->getId());
    else
        m_protocolGame->sendUseItemWith(InventoryPosition, itemId, 0, toThing->getPosition(),
                                        static_cast<uint16_t>(toThing->getId()), stackPosOf(toThing));
    gameevent::raise("onUseWith", InventoryPosition, itemId, toThing, 0);
}

// Searches the containers known to be open and returns the first match, or null. A subType of -1
// matches every count or sub type, but the tier has no such wildcard: tier 0 finds items of tier 0
// alone.
ItemPtr Game::findItemInContainers(uint32_t itemId, int subType, uint8_t tier)
{
    for (const auto& [id, container] : m_containers) {
        // Null entries are normal in this map: closing a container and looking up an unknown id
        // both leave one behind.
        if (!container)
            continue;
        for (const ItemPtr& item : container->getItems()) {
            if (item->getId() == itemId && (subType == -1 || item->getCountOrSubType() == subType) &&
                item->getTier() == tier)
                return item;
        }
    }
    return nullptr;
}

// Returns the id the new window is asked to take, or -1 when nothing was sent. Given a previous
// container its id is reused, so processOpenContainer() replaces that window; otherwise the lowest
// free id is taken. The map entry stays unfilled until the server's message arrives.
int Game::open(const ItemPtr& item, const ContainerPtr& previousContainer)
{
    if (!canPerformGameAction() || !item)
        return -1;
    const int containerId = previousContainer ? previousContainer->getId() : findEmptyContainerId();
    m_protocolGame->sendUseItem(item->getPosition(), static_cast<uint16_t>(item->getId()), stackPosOf(item),
                                static_cast<uint8_t>(containerId));
    return containerId;
}

void Game::openParent(const ContainerPtr& container)
{
    if (canPerformGameAction() && container)
        m_protocolGame->sendUpContainer(container->getId());
}

// Sends the request and leaves m_containers alone. The entry is cleared in
// processCloseContainer(), so the id counts as taken until the server confirms.
void Game::close(const ContainerPtr& container)
{
    if (canPerformGameAction() && container)
        m_protocolGame->sendCloseContainer(container->getId());
}

void Game::refreshContainer(const ContainerPtr& container)
{
    if (canPerformGameAction() && container)
        m_protocolGame->sendRefreshContainer(container->getId());
}

void Game::seekInContainer(uint8_t containerId, uint16_t index)
{
    if (canPerformGameAction())
        m_protocolGame->sendSeekInContainer(containerId, index);
}

void Game::browseField(const Position& position)
{
    if (canPerformGameAction())
        m_protocolGame->sendBrowseField(position);
}


// Counts up from 0 to the first id without a container. With 0 and 1 open and 2 closed it returns
// 2, even if 3 is open. The lookup inserts a null entry for an id the map lacks, so this changes
// m_containers and must not run while the map is being iterated.
int Game::findEmptyContainerId()
{
    int id = 0;
    while (m_containers[id])
        ++id;
    return id;
}

// The tier goes out when the feature is on and the item has a classification; otherwise the
// message carries the count or sub type in that place.
void Game::equipItem(const ItemPtr& item)
{
    if (!canPerformGameAction() || !item)
        return;
    const auto id = static_cast<uint16_t>(item->getId());
    if (getFeature(FeatureItemTiers) && item->getClassification() != 0)
        m_protocolGame->sendEquipItemId(id, item->getTier());
    else
        m_protocolGame->sendEquipItem(id, item->getCountOrSubType());
}

void Game::equipItemId(uint16_t itemId, uint8_t tier)
{
    if (!canPerformGameAction())
        return;
    if (getFeature(FeatureItemTiers) && classifiedItemType(itemId))
        m_protocolGame->sendEquipItemId(itemId, tier);
    else
        m_protocolGame->sendEquipItem(itemId, tier);
}

void Game::requestItemInfo(const ItemPtr& item, uint8_t index)
{
    if (canPerformGameAction() && item)
        m_protocolGame->sendRequestItemInfo(static_cast<uint16_t>(item->getId()),
                                            static_cast<uint8_t>(item->getSubType()), index);
}

void Game::inspectionNormalObject(const Position& position)
{
    if (canPerformGameAction())
        m_protocolGame->sendInspectionNormalObject(position);
}

void Game::inspectionObject(uint8_t inspectionType, uint16_t itemId, uint8_t itemCount)
{
    if (canPerformGameAction())
        m_protocolGame->sendInspectionObject(inspectionType, itemId, itemCount);
}

void Game::stashWithdraw(uint16_t itemId, uint32_t count, uint8_t stackPos)
{
    if (canPerformGameAction())
        m_protocolGame->sendStashWithdraw(itemId, count, stackPos);
}

void Game::stashStowItem(const Position& position, uint16_t itemId, uint32_t count, uint8_t stackPos, uint8_t action)
{
    if (canPerformGameAction())
        m_protocolGame->sendStashStow(position, itemId, count, stackPos, action);
}

void Game::sendQuickLoot(uint8_t variant, const ItemPtr& item)
{
    if (!canPerformGameAction())
        return;
    // Without an item the request still goes out, with zeros for position, id and stack position;
    // the variant alone then carries the meaning.
    if (!item) {
        m_protocolGame->sendQuickLoot(variant, Position(0, 0, 0), 0, 0);
        return;
    }
    // An item without a place is sent as 0, 0, 0 here, unlike in use(), which sends the inventory
    // position for it.
    const Position position = item->getPosition() == Position() ? Position(0, 0, 0) : item->getPosition();
    m_protocolGame->sendQuickLoot(variant, position, static_cast<uint16_t>(item->getId()), stackPosOf(item));
}

void Game::requestQuickLootBlackWhiteList(uint8_t filter, uint16_t size, const std::vector<uint16_t>& itemIds)
{
    if (canPerformGameAction())
        m_protocolGame->sendQuickLootBlackWhiteList(filter, size, itemIds);
}

void Game::openContainerQuickLoot(uint8_t action, uint8_t category, const Position& position, uint16_t itemId,
                                  uint8_t stackPos, bool useMainAsFallback)
{
    if (canPerformGameAction())
        m_protocolGame->sendOpenContainerQuickLoot(action, category, position, itemId, stackPos, useMainAsFallback);
}
