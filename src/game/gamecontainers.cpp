// The open containers and the inventory as the server reports them.
#include "game/game.h"
#include "world/container.h"
#include "world/item.h"
#include "world/localplayer.h"

// Every message looks its id up with insertion: a close or an item message
// for an unknown id leaves a free entry behind.

ContainerPtr Game::getContainer(int id) const
{
    const auto it = m_containers.find(id);
    return it == m_containers.end() ? nullptr : it->second;
}

void Game::processOpenContainer(uint8_t id, const ItemPtr& containerItem, const std::string& name, uint8_t capacity,
                                bool hasParent, const std::vector<ItemPtr>& items, bool unlocked, bool hasPages,
                                uint16_t size, uint16_t firstIndex)
{
    const auto container = std::make_shared<Container>(id, capacity, name, containerItem, hasParent, unlocked, hasPages,
                                                       size, firstIndex);
    ContainerPtr& entry = m_containers[id];
    const ContainerPtr previous = entry;
    entry = container;
    container->onAddItems(items);
    // The new window opens before the old one of the same id closes.
    container->onOpen(previous);
    if (previous)
        previous->onClose();
}

void Game::processCloseContainer(uint8_t id)
{
    ContainerPtr& entry = m_containers[id];
    if (!entry)
        return;
    const ContainerPtr container = std::move(entry);
    entry = nullptr;
    container->onClose();
}

void Game::processContainerAddItem(uint8_t id, const ItemPtr& item, uint16_t slot)
{
    if (const ContainerPtr container = m_containers[id])
        container->onAddItem(item, slot);
}

void Game::processContainerRemoveItem(uint8_t id, uint16_t slot, const ItemPtr& lastItem)
{
    if (const ContainerPtr container = m_containers[id])
        container->onRemoveItem(slot, lastItem);
}

void Game::processContainerUpdateItem(uint8_t id, uint16_t slot, const ItemPtr& item)
{
    if (const ContainerPtr container = m_containers[id])
        container->updateItem(slot, item);
}

void Game::processInventoryChange(uint8_t slot, const ItemPtr& item)
{
    if (item)
        item->setPosition(Position(0xFFFF, slot, 0));
    if (m_localPlayer)
        m_localPlayer->setInventoryItem(static_cast<Kvn::InventorySlot>(slot), item);
}
