#include "core/readsections.h"

#include <algorithm>
#include <limits>

#include "core/global.h"

namespace {

constinit Global<ReadSections> s_readSections;

// One thread's slot and nesting depth; the slot is handed back when the
// thread ends.
struct ThreadSection
{
    ReadSections::Slot* slot{nullptr};
    int depth{0};
    ~ThreadSection()
    {
        if (!slot)
            return;
        slot->epoch.store(0, std::memory_order_seq_cst);
        slot->taken.store(false, std::memory_order_release);
    }
};

thread_local ThreadSection t_section;

} // namespace

constinit ReadSections& g_readSections = s_readSections.object;

bool ReadSections::isInside()
{
    return t_section.depth > 0;
}

ReadSections::Slot& ReadSections::ownSlot()
{
    if (t_section.slot)
        return *t_section.slot;
    std::lock_guard lock(m_mutex);
    for (const auto& slot : m_slots) {
        bool free = false;
        if (slot->taken.compare_exchange_strong(free, true, std::memory_order_acq_rel)) {
            t_section.slot = slot.get();
            return *slot;
        }
    }
    m_slots.push_back(std::make_unique<Slot>());
    m_slots.back()->taken.store(true, std::memory_order_relaxed);
    t_section.slot = m_slots.back().get();
    return *t_section.slot;
}

void ReadSections::enter()
{
    if (t_section.depth++ > 0)
        return;
    // Sequentially consistent with the readers' pointer loads after it and
    // with the epoch step and slot reads of retire() and reclaim(): a
    // reclaim that misses this announcement came before it, so the reads
    // after it see the replacement.
    ownSlot().epoch.store(m_epoch.load(std::memory_order_seq_cst), std::memory_order_seq_cst);
}

void ReadSections::leave()
{
    if (t_section.depth == 0 || --t_section.depth > 0)
        return;
    t_section.slot->epoch.store(0, std::memory_order_seq_cst);
    if (retiredCount() > 0)
        reclaim();
}

void ReadSections::retire(std::shared_ptr<const void> object)
{
    if (!object)
        return;
    {
        std::lock_guard lock(m_mutex);
        // Sections entered from here on read the replacement.
        const uint64_t epoch = m_epoch.fetch_add(1, std::memory_order_seq_cst);
        m_retired.emplace_back(epoch, std::move(object));
        m_retiredCount.store(m_retired.size(), std::memory_order_release);
    }
    reclaim();
}

void ReadSections::reclaim()
{
    std::vector<std::pair<uint64_t, std::shared_ptr<const void>>> freed;
    {
        std::unique_lock lock(m_mutex, std::try_to_lock);
        if (!lock.owns_lock() || m_retired.empty())
            return;
        uint64_t oldestOpen = std::numeric_limits<uint64_t>::max();
        for (const auto& slot : m_slots) {
            const uint64_t epoch = slot->epoch.load(std::memory_order_seq_cst);
            if (epoch != 0)
                oldestOpen = std::min(oldestOpen, epoch);
        }
        // A section that entered after an object's retirement read its
        // replacement.
        const auto kept = std::stable_partition(m_retired.begin(), m_retired.end(),
                                                [oldestOpen](const auto& entry) { return entry.first >= oldestOpen; });
        freed.assign(std::make_move_iterator(kept), std::make_move_iterator(m_retired.end()));
        m_retired.erase(kept, m_retired.end());
        m_retiredCount.store(m_retired.size(), std::memory_order_release);
    }
    // Destroyed outside the lock: a texture's end may post work of its own.
    freed.clear();
}
