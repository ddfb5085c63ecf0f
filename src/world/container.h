/*
 * Pairs a page of items with the total count of the container they come from. The two are changed
 * separately, so the total may exceed the number of items held. Lua is told after the state has
 * changed.
 */
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "lua/luaobject.h"
#include "world/declarations.h"
#include "world/position.h"

// One open container window: the items of its current page and the events
// that keep the Lua window in step with the server.
class Container : public LuaObject
{
public:
    Container(uint8_t id, uint8_t capacity, std::string name, ItemPtr containerItem, bool hasParent, bool unlocked,
              bool hasPages, uint16_t size, uint16_t firstIndex);

    uint8_t getId() const { return m_id; }
    uint8_t getCapacity() const { return m_capacity; }
    const ItemPtr& getContainerItem() const { return m_containerItem; }
    const std::string& getName() const { return m_name; }
    bool hasParent() const { return m_hasParent; }
    bool isClosed() const { return m_closed; }
    bool isUnlocked() const { return m_unlocked; }
    bool hasPages() const { return m_hasPages; }
    uint16_t getSize() const { return m_size; }
    uint16_t getFirstIndex() const { return m_firstIndex; }
    const std::deque<ItemPtr>& getItems() const { return m_items; }
    int getItemsCount() const { return static_cast<int>(m_items.size()); }
    // Takes an index within the page and gives null outside it.
    ItemPtr getItem(int index) const;
    Position getSlotPosition(int index) const;

    void onAddItems(const std::vector<ItemPtr>& items);
    // The slot here and in the two methods below counts from the container's start, not from the
    // page's.
    void onAddItem(const ItemPtr& item, int slot);
    void onRemoveItem(int slot, const ItemPtr& replacement);
    void updateItem(int slot, const ItemPtr& item);
    void onOpen(const ContainerPtr& previous);
    void onClose();

private:
    void renumberSlots();
    // False when nothing was added (the slot lies outside the queue).
    bool addItem(const ItemPtr& item, int slot);
    // Lowers the total by one and stops at 0, as the unsigned count would otherwise wrap round.
    void shrink();

    uint8_t m_id;
    uint8_t m_capacity;
    ItemPtr m_containerItem;
    std::string m_name;
    bool m_hasParent;
    bool m_closed{false};
    bool m_unlocked;
    bool m_hasPages;
    // Items in the whole container, across its pages.
    uint16_t m_size;
    // Container-wide slot of the page's first item.
    uint16_t m_firstIndex;
    std::deque<ItemPtr> m_items;
};
