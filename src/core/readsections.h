#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// Sections in which a thread reads shared objects through plain pointers
// while other threads replace them. A replaced object is retired: it stays
// until every section that was open when it was retired has ended, so a
// reader never meets freed memory and never touches a reference count.
// Entering and leaving the outermost section is one store each (nested ones
// cost a thread-local count), so a whole recording enters once.
//
// The readers load the pointers with sequentially consistent loads (a
// plain load on x86), the replacing thread stores them so before retire().
//
// There is one instance, g_readSections: a thread's slot and nesting depth
// are kept per thread, not per instance, so a second one would share them.
class ReadSections
{
public:
    ReadSections() = default;
    ReadSections(const ReadSections&) = delete;
    ReadSections& operator=(const ReadSections&) = delete;

    // Any thread; sections nest.
    void enter();
    void leave();
    static bool isInside();

    // Any thread, after the replacement is stored: keeps the object until no
    // section open now is open any more.
    void retire(std::shared_ptr<const void> object);
    // Frees what no open section can hold any longer (leave() calls it when
    // anything waits).
    void reclaim();
    size_t retiredCount() const { return m_retiredCount.load(std::memory_order_acquire); }

    class Scope
    {
    public:
        explicit Scope(ReadSections& sections) : m_sections(sections) { m_sections.enter(); }
        ~Scope() { m_sections.leave(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ReadSections& m_sections;
    };

    // A thread's announcement: the epoch it entered at, 0 outside.
    struct Slot
    {
        std::atomic<uint64_t> epoch{0};
        std::atomic<bool> taken{false};
    };

private:
    Slot& ownSlot();

    std::atomic<uint64_t> m_epoch{1};
    std::atomic<size_t> m_retiredCount{0};
    std::mutex m_mutex;
    // Never freed: a thread's slot is reused by a later thread.
    std::vector<std::unique_ptr<Slot>> m_slots;
    std::vector<std::pair<uint64_t, std::shared_ptr<const void>>> m_retired;
};

// The sections of the recording threads: the draw pools' recordings.
extern ReadSections& g_readSections;
