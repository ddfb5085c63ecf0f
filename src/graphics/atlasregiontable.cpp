/*
 * Writes one slot per texture name, making the directory or page it needs unless the slot is just
 * being emptied. A new directory or page is completed first and then published with a release
 * store, which pairs with the acquire loads in find(). Relaxed loads do here because the writing
 * thread reads back its own stores.
 */
#include "graphics/atlasregiontable.h"

#include <algorithm>

AtlasRegionTable::~AtlasRegionTable() = default;

void AtlasRegionTable::set(uint32_t textureId, AtlasRegion* region)
{
    const size_t page = textureId >> PageBits;
    Directory* directory = m_directory.load(std::memory_order_relaxed);
    const size_t size = directory ? directory->size : 0;
    if (page >= size) {
        if (!region)
            return;
        auto grown = std::make_unique<Directory>();
        // Name 5000 lies on page 9, so an empty table gets ten entries; later growth at least
        // doubles.
        grown->size = std::max(page + 1, size * 2);
        grown->pages = std::make_unique<std::atomic<Page*>[]>(grown->size);
        for (size_t i = 0; i < size; ++i)
            grown->pages[i].store(directory->pages[i].load(std::memory_order_relaxed), std::memory_order_relaxed);
        directory = grown.get();
        m_directories.push_back(std::move(grown));
        m_directory.store(directory, std::memory_order_release);
    }
    Page* slots = directory->pages[page].load(std::memory_order_relaxed);
    if (!slots) {
        if (!region)
            return;
        m_pages.push_back(std::make_unique<Page>());
        slots = m_pages.back().get();
        directory->pages[page].store(slots, std::memory_order_release);
    }
    slots->slots[textureId & PageMask].store(region, std::memory_order_release);
}
