/*
 * Applies item changes to the page being shown and reports them to Lua. Incoming slots count from
 * the start of the whole container and are turned into page indices by subtracting m_firstIndex:
 * with 20 as first index, slot 25 is index 5. Changes beyond the page alter only the total count.
 * Adding and removing call each other to push an item off a full page or to fill a freed last
 * slot.
 */
#include "world/container.h"

#include "core/logger.h"
#include "lua/luacalls.h"
#include "world/item.h"

Container::Container(uint8_t id, uint8_t capacity, std::string name, ItemPtr containerItem, bool hasParent,
                     bool unlocked, bool hasPages, uint16_t size, uint16_t firstIndex)
    : m_id(id), m_capacity(capacity), m_containerItem(std::move(containerItem)), m_name(std::move(name)),
      m_hasParent(hasParent), m_unlocked(unlocked), m_hasPages(hasPages), m_size(size), m_firstIndex(firstIndex)
{
}

ItemPtr Container::getItem(int index) const
{
    return index >= 0 && index < getItemsCount() ? m_items[index] : nullptr;
}

Position Container::getSlotPosition(int index) const
{
    // The item's place is packed into a position: container id in y, page index in z.
    return {Thing::OffMapX, static_cast<uint16_t>(m_id | Thing::ContainerBit), static_cast<uint8_t>(index)};
}

void Container::renumberSlots()
{
    for (int i = 0; i < getItemsCount(); ++i)
        m_items[i]->setPosition(getSlotPosition(i));
}

// Appends without a capacity check, a Lua event or a change to m_size.
void Container::onAddItems(const std::vector<ItemPtr>& items)
{
    for (const auto& item : items)
        m_items.push_back(item);
    renumberSlots();
}

bool Container::addItem(const ItemPtr& item, int slot)
{
    const int index = slot - m_firstIndex;
    // The item belongs to a later page, so only the total grows.
    if (m_hasPages && index >= m_capacity) {
        ++m_size;
        callLuaField("onSizeChange", m_size);
        return true;
    }
    // A full page first gives up its last slot; the item must land inside
    // the queue that is left.
    const bool full = getItemsCount() >= m_capacity;
    const int last = full ? m_capacity - 1 : getItemsCount();
    if (!item || index < 0 || index > last) {
        g_logger.error("slot not found");
        return false;
    }
    if (full) {
        // The pushed-out item still exists on the next page, so the count lost in removing it is
        // given back. From a size of 45 the steps are 44, 45, and then 46 for the new item.
        onRemoveItem(m_firstIndex + m_capacity - 1, nullptr);
        ++m_size;
    }
    m_items.insert(m_items.begin() + index, item);
    ++m_size;
    renumberSlots();
    callLuaField("onSizeChange", m_size);
    callLuaField("onAddItem", index, item);
    return true;
}

void Container::onAddItem(const ItemPtr& item, int slot) { addItem(item, slot); }

void Container::shrink()
{
    // The server's count never goes below empty.
    if (m_size > 0)
        --m_size;
}

void Container::onRemoveItem(int slot, const ItemPtr& replacement)
{
    const int index = slot - m_firstIndex;
    if (m_hasPages && index >= getItemsCount()) {
        shrink();
        callLuaField("onSizeChange", m_size);
        return;
    }
    if (index < 0 || index >= getItemsCount()) {
        g_logger.error("slot not found");
        return;
    }
    // Read before the erase, which would make a full page look as if it had room.
    const bool wasFull = getItemsCount() >= m_capacity;
    // A copy, so that the item survives the erase and can be passed to Lua.
    const ItemPtr removed = m_items[index];
    m_items.erase(m_items.begin() + index);
    if (replacement) {
        // The replacement takes the page's last slot, which exists only
        // when the page was full.
        if (!wasFull)
            g_logger.error("slot not found");
        else if (addItem(replacement, m_firstIndex + m_capacity - 1))
            shrink();
    }
    // Counts the removed item. With a replacement, a size of 45 goes to 46 in addItem, back to 45
    // since that item was already counted, and to 44 here. Lua then hears of the addition before
    // the removal.
    shrink();
    renumberSlots();
    callLuaField("onSizeChange", m_size);
    callLuaField("onRemoveItem", index, removed);
}

void Container::updateItem(int slot, const ItemPtr& item)
{
    const int index = slot - m_firstIndex;
    if (!item || index < 0 || index >= getItemsCount()) {
        g_logger.error("slot not found");
        return;
    }
    // The old item is kept for the event; the total doesn't change, so no size event follows.
    const ItemPtr old = m_items[index];
    m_items[index] = item;
    item->setPosition(getSlotPosition(index));
    callLuaField("onUpdateItem", index, item, old);
}

void Container::onOpen(const ContainerPtr& previous) { callLuaField("onOpen", previous); }

void Container::onClose()
{
    // Set before the event, so a script asking isClosed() gets true.
    m_closed = true;
    callLuaField("onClose");
}
