#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct AtlasRegion;

// An atlas's regions by GL texture name, read by the recording threads while
// the main thread writes: pages of slots that never move, reached through a
// directory that grows by copy and keeps its old copies until the table goes,
// so a reader never takes a lock nor meets freed memory.
class AtlasRegionTable
{
public:
    AtlasRegionTable() = default;
    ~AtlasRegionTable();
    AtlasRegionTable(const AtlasRegionTable&) = delete;
    AtlasRegionTable& operator=(const AtlasRegionTable&) = delete;

    // Any thread.
    AtlasRegion* find(uint32_t textureId) const
    {
        const Directory* directory = m_directory.load(std::memory_order_acquire);
        const size_t page = textureId >> PageBits;
        if (!directory || page >= directory->size)
            return nullptr;
        const Page* slots = directory->pages[page].load(std::memory_order_acquire);
        return slots ? slots->slots[textureId & PageMask].load(std::memory_order_acquire) : nullptr;
    }
    // Main thread; null empties the slot.
    void set(uint32_t textureId, AtlasRegion* region);

private:
    static constexpr unsigned PageBits = 9;
    static constexpr uint32_t PageMask = (1u << PageBits) - 1;
    struct Page
    {
        std::array<std::atomic<AtlasRegion*>, size_t{1} << PageBits> slots{};
    };
    struct Directory
    {
        size_t size{0};
        std::unique_ptr<std::atomic<Page*>[]> pages;
    };

    std::atomic<Directory*> m_directory{nullptr};
    // The current directory last; the earlier ones wait for the table's end.
    std::vector<std::unique_ptr<Directory>> m_directories;
    std::vector<std::unique_ptr<Page>> m_pages;
};
