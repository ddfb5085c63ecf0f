#include "events/eventdispatcher.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include <absl/container/btree_set.h>

#include "core/clock.h"
#include "core/global.h"
#include "core/logger.h"
#include "core/stats.h"
#include "core/workerpool.h"
#include "events/dispatcherposts.h"
#include "events/eventpool.h"
#include "stdext/thread.h"

namespace
{
    Global<EventDispatcher> s_dispatcher(DispatcherOptions{.pollStatsType = 1, .onInit = installDispatcherPosts});
    Global<EventDispatcher> s_mainDispatcher(DispatcherOptions{.runMainThreadPostsInline = true});
    Global<EventDispatcher> s_drawDispatcher;
}

constinit EventDispatcher& g_dispatcher = s_dispatcher.object;
constinit EventDispatcher& g_mainDispatcher = s_mainDispatcher.object;
constinit EventDispatcher& g_drawDispatcher = s_drawDispatcher.object;

const uint16_t g_mainThreadId = stdext::getThreadId();

namespace
{
    constexpr size_t ReservedEvents = 2000;
    constexpr int EventStatsType = 3;
    // The name handle-less posts are timed under, as addEvent names its events.
    const std::string TaskName = "Event";

    constexpr size_t MaxSpareEvents = 1024;

    constexpr int SpinsBeforeYield = 64;

    // Serials of initialised dispatchers: never 0, never used twice, so a
    // dispatcher made where another was destroyed is not taken for it.
    std::atomic<uint64_t> s_lastSerial{0};

    // The list a thread last posted to and the serial of its dispatcher:
    // finding it otherwise takes the thread's id and a division. A list
    // lives as long as its dispatcher.
    struct CallerList
    {
        uint64_t serial;
        void* list;
    };
    constinit thread_local CallerList t_callerList{0, nullptr};

    // Events of one name that run back to back are timed in groups, as a
    // clock read costs more than a short event: a group is as many events
    // as a quarter of the slow-call limit held at the last group's pace, so
    // a group passes the limit only when one of its events nearly does.
    constexpr uint32_t MaxTimedGroup = 64;

    uint32_t nextTimedGroup(uint64_t micros, uint32_t events)
    {
        constexpr uint64_t budget = Stats::SlowCallMicros / 4;
        if (micros == 0)
            return MaxTimedGroup;
        return static_cast<uint32_t>(std::clamp<uint64_t>(budget * events / micros, 1, MaxTimedGroup));
    }

    class SpinLock
    {
    public:
        void lock()
        {
            if (m_locked.exchange(true, std::memory_order_acquire)) [[unlikely]]
                lockContended();
        }
        void unlock() { m_locked.store(false, std::memory_order_release); }

    private:
        // Out of line, so that a post's path through an uncontended lock
        // keeps few registers.
        [[gnu::noinline]] void lockContended()
        {
            do {
                for (int spins = 0; m_locked.load(std::memory_order_relaxed); ++spins) {
                    // A holder that lost its processor (more threads than
                    // cores) is let run instead of being waited for.
                    if (spins >= SpinsBeforeYield) {
                        std::this_thread::yield();
                        continue;
                    }
#if defined(__x86_64__) || defined(__i386__)
                    __builtin_ia32_pause();
#endif
                }
            } while (m_locked.exchange(true, std::memory_order_acquire));
        }

        std::atomic<bool> m_locked{false};
    };

    // Moves `from` to the end of `to`, swapping storage first when `from` is
    // the longer one so the cost follows the shorter side.
    template<typename T>
    void mergeInto(std::vector<T>& to, std::vector<T>& from)
    {
        if (from.empty())
            return;
        if (to.size() < from.size())
            to.swap(from);
        to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
        from.clear();
    }

    template<typename Callable>
    void runGuarded(const std::string& name, Callable&& callable)
    {
        try {
            callable();
        } catch (const std::exception& e) {
            g_logger.error("Event '{}' failed: {}", name, e.what());
        } catch (...) {
            g_logger.error("Event '{}' failed with an unknown exception", name);
        }
    }
}

// A queued plain post: an event someone holds, or a bare callback.
struct EventDispatcher::Task
{
    explicit Task(std::function<void()>&& bare) : callback(std::move(bare)) {}
    explicit Task(EventPtr&& held) : event(std::move(held)) {}

    std::function<void()> callback;
    EventPtr event;
};

// An event that ran and that nothing holds any more, for the thread's next
// post: setting one up again costs no allocation, and none of the atomic
// updates of counts that making and freeing an event take. It is kept
// counted twice, for the queue and the caller of that post: the count is
// raised when the run keeps it, away from the caller's release, which would
// otherwise read the count just written by the increment.
struct EventDispatcher::SpareEvent
{
    explicit SpareEvent(EventPtr&& event) : queued(event), handed(std::move(event)) {}

    EventPtr queued;
    EventPtr handed;
};

thread_local std::vector<EventDispatcher::SpareEvent> EventDispatcher::t_spareEvents;

struct EventDispatcher::DeferredEvent
{
    std::string name;
    std::function<void()> callback;
};

struct alignas(64) EventDispatcher::ThreadList
{
    ThreadList()
    {
        events.reserve(ReservedEvents);
        scheduled.reserve(ReservedEvents);
    }

    // The lock has its own cache line, apart from the lists.
    alignas(64) SpinLock lock;
    alignas(64) std::vector<Task> events;
    std::vector<DeferredEvent> deferred;
    std::vector<ScheduledEventPtr> scheduled;
};

struct EventDispatcher::ScheduledQueue
{
    // The key is fixed when the event enters the queue: Lua may move the
    // event's due time later (nextCycle) and must not corrupt the order.
    struct Entry
    {
        int64_t ticks;
        uint64_t sequence;
        ScheduledEventPtr event;
        bool operator<(const Entry& other) const
        {
            return ticks != other.ticks ? ticks < other.ticks : sequence < other.sequence;
        }
    };

    void insert(ScheduledEventPtr event)
    {
        const int64_t ticks = event->ticks();
        entries.insert(Entry{ticks, nextSequence++, std::move(event)});
    }

    absl::btree_set<Entry> entries;
    uint64_t nextSequence{0};
};

struct EventDispatcher::Waker
{
    std::mutex mutex;
    std::condition_variable condition;
    bool requested{false};
};

EventDispatcher::EventDispatcher(DispatcherOptions options) :
    m_options(options), m_scheduled(std::make_unique<ScheduledQueue>()), m_waker(std::make_unique<Waker>()) {}

// The global dispatchers are never destroyed (core/global.h), so a thread
// still posting while the process exits never meets freed lists.
EventDispatcher::~EventDispatcher() { disableAndEmptyLists(); }

void EventDispatcher::disableAndEmptyLists()
{
    // Set before the lists are emptied; posters test it again under the lock.
    m_disabled.store(true, std::memory_order_release);
    ThreadList* lists = m_lists.load(std::memory_order_acquire);
    if (!lists)
        return;
    for (uint32_t i = 0; i < m_listCount; ++i) {
        std::lock_guard lock(lists[i].lock);
        std::vector<Task>().swap(lists[i].events);
        std::vector<DeferredEvent>().swap(lists[i].deferred);
        std::vector<ScheduledEventPtr>().swap(lists[i].scheduled);
    }
}

void EventDispatcher::init()
{
    if (m_options.onInit)
        m_options.onInit();
    if (m_lists.load(std::memory_order_acquire))
        return;
    m_listCount = std::max(1u, g_workerPool.getThreadCount());
    m_listCountInverse = UINT64_MAX / m_listCount + 1;
    m_listStorage = std::make_unique<ThreadList[]>(m_listCount);
    m_taken = std::make_unique<std::vector<Task>[]>(m_listCount);
    // As large as a list's, as the two exchange their storage.
    for (uint32_t i = 0; i < m_listCount; ++i)
        m_taken[i].reserve(ReservedEvents);
    m_lists.store(m_listStorage.get(), std::memory_order_release);
    m_serial.store(s_lastSerial.fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_release);
}

EventDispatcher::ThreadList* EventDispatcher::callerList() const
{
    // A dispatcher not initialised has serial 0, as the cache before the
    // thread's first post: both mean no list.
    const uint64_t serial = m_serial.load(std::memory_order_acquire);
    CallerList& cached = t_callerList;
    if (cached.serial == serial) [[likely]]
        return static_cast<ThreadList*>(cached.list);
    return findCallerList(serial);
}

EventDispatcher::ThreadList* EventDispatcher::findCallerList(uint64_t serial) const
{
    CallerList& cached = t_callerList;
    ThreadList* lists = m_lists.load(std::memory_order_acquire);
    if (!lists)
        return nullptr;
    // Unsigned on purpose: ids above 32767 must not give a negative index.
    // The remainder of id / count as the high half of the fraction's product
    // (exact for 32-bit operands).
    const uint64_t fraction = m_listCountInverse * static_cast<uint32_t>(stdext::getThreadId());
    const auto index = static_cast<uint32_t>((static_cast<unsigned __int128>(fraction) * m_listCount) >> 64);
    cached = CallerList{serial, &lists[index]};
    return &lists[index];
}

EventPtr EventDispatcher::addEvent(std::function<void()> callback) { return postEvent(TaskName, std::move(callback)); }

bool EventDispatcher::runsInline() const
{
    return m_options.runMainThreadPostsInline && stdext::getThreadId() == g_mainThreadId;
}

template<typename Append>
bool EventDispatcher::appendToCallerList(Append&& append)
{
    ThreadList* list = callerList();
    if (!list)
        return false;
    bool waiterAsleep = false;
    {
        std::lock_guard lock(list->lock);
        // Checked under the lock so shutdown cannot clear the list between.
        if (isDisabled())
            return false;
        append(*list);
        // Read under the lock that the waiter takes after raising the flag,
        // so either it sees this post or this sees it waiting.
        waiterAsleep = m_waiting.load(std::memory_order_relaxed);
    }
    if (waiterAsleep)
        wake();
    return true;
}

void EventDispatcher::post(std::function<void()> callback)
{
    if (runsInline() && !isDisabled())
        callback();
    else
        appendToCallerList([&](ThreadList& list) { list.events.emplace_back(std::move(callback)); });
}

EventPtr EventDispatcher::addEventEx(std::string name, std::function<void()> callback)
{
    return postEvent(name, std::move(callback));
}

EventDispatcher::SpareEvent& EventDispatcher::newSpare(const std::string& name, bool defaultName)
{
    // The shared state (the counts and their table pointer before the
    // event) fills a pool block.
    static_assert(sizeof(Event) + 2 * sizeof(void*) <= eventpool::BlockSize);
    SpareEvent& spare = t_spareEvents.emplace_back(std::allocate_shared<Event>(eventpool::Allocator<Event>(), name, nullptr));
    spare.queued->m_defaultName = defaultName;
    return spare;
}

inline EventDispatcher::SpareEvent& EventDispatcher::nextSpare(std::vector<SpareEvent>& spares, const std::string& name)
{
    const bool defaultName = &name == &TaskName;
    if (spares.empty()) [[unlikely]]
        return newSpare(name, defaultName);
    SpareEvent& spare = spares.back();
    spare.queued->reuse(name, defaultName);
    return spare;
}

[[gnu::always_inline]] inline void EventDispatcher::keepSpare(EventPtr& event)
{
    // With the last handle no thread can make another (events hand out no
    // weak pointers); one that Lua gave fields or calls keeps them to itself.
    std::vector<SpareEvent>& spares = t_spareEvents;
    if (event.use_count() != 1 || event->hasLuaState() || spares.size() >= MaxSpareEvents)
        return;
    // Whatever another thread did with the event before it let go happened before.
    std::atomic_thread_fence(std::memory_order_acquire);
    spares.emplace_back(std::move(event));
}

EventPtr EventDispatcher::unqueuedEvent() { return std::make_shared<Event>("Event", nullptr); }

EventPtr EventDispatcher::runInline(std::function<void()>& callback)
{
    callback();
    return unqueuedEvent();
}

EventPtr EventDispatcher::postEvent(const std::string& name, std::function<void()>&& callback)
{
    if (runsInline() && !isDisabled()) [[unlikely]]
        return runInline(callback);
    {
        std::vector<SpareEvent>& spares = t_spareEvents;
        SpareEvent& spare = nextSpare(spares, name);
        const bool appended = appendToCallerList([&](ThreadList& list) {
            // Moved in once the lock is taken: the lock has waited for the
            // poster's own writes of the callback, which a copy just after
            // them would otherwise have to wait for.
            spare.queued->setCallback(std::move(callback));
            list.events.emplace_back(std::move(spare.queued));
        });
        // A refused post leaves the spare for a later one.
        if (appended) [[likely]] {
            EventPtr handed(std::move(spare.handed));
            spares.pop_back();
            return handed;
        }
    }
    return unqueuedEvent();
}

ScheduledEventPtr EventDispatcher::postScheduled(std::string name, std::function<void()> callback, int32_t delay, int32_t maxCycles)
{
    auto event = std::make_shared<ScheduledEvent>(std::move(name), std::move(callback), delay, maxCycles);
    if (!appendToCallerList([&](ThreadList& list) { list.scheduled.push_back(event); })) {
        // Refused: the caller keeps name, delay and cycle limit of an event that never runs.
        event->releaseCallback();
    }
    return event;
}

ScheduledEventPtr EventDispatcher::scheduleEvent(std::function<void()> callback, int32_t delay)
{
    return scheduleEventEx("ScheduledEvent", std::move(callback), delay);
}

ScheduledEventPtr EventDispatcher::scheduleEventEx(std::string name, std::function<void()> callback, int32_t delay)
{
    return postScheduled(std::move(name), std::move(callback), delay, 1);
}

ScheduledEventPtr EventDispatcher::cycleEvent(std::function<void()> callback, int32_t delay)
{
    return cycleEventEx("CycleEvent", std::move(callback), delay);
}

ScheduledEventPtr EventDispatcher::cycleEventEx(std::string name, std::function<void()> callback, int32_t delay)
{
    return postScheduled(std::move(name), std::move(callback), delay, 0);
}

void EventDispatcher::deferEvent(std::function<void()> callback) { deferEventEx("DeferEvent", std::move(callback)); }

void EventDispatcher::deferEventEx(std::string name, std::function<void()> callback)
{
    appendToCallerList([&](ThreadList& list) { list.deferred.push_back(DeferredEvent{std::move(name), std::move(callback)}); });
}

void EventDispatcher::mergeEvents()
{
    ThreadList* lists = m_lists.load(std::memory_order_acquire);
    if (!lists)
        return;
    for (uint32_t i = 0; i < m_listCount; ++i) {
        ThreadList& list = lists[i];
        std::lock_guard lock(list.lock);
        // Taken whole by exchange: the list keeps the emptied storage of
        // the last run, so nothing is copied or allocated under the lock.
        if (m_taken[i].empty())
            m_taken[i].swap(list.events);
        else
            mergeInto(m_taken[i], list.events);
        for (ScheduledEventPtr& event : list.scheduled)
            m_scheduled->insert(std::move(event));
        list.scheduled.clear();
    }
}

bool EventDispatcher::hasTakenEvents() const
{
    for (uint32_t i = 0; i < m_listCount; ++i)
        if (!m_taken[i].empty())
            return true;
    return false;
}

void EventDispatcher::runEvents()
{
    if (!hasTakenEvents())
        return;
    StatsBatch stats(EventStatsType);
    uint32_t group = 1;
    // List by list: each posting thread's events keep their order.
    for (uint32_t list = 0; list < m_listCount; ++list) {
        std::vector<Task>& tasks = m_taken[list];
        const size_t count = tasks.size();
        for (size_t i = 0; i < count;) {
            if (tasks[i].event) {
                // The group's first event keeps this name until the group
                // is timed; the others may be reused as soon as they ran.
                const size_t first = i;
                const Event& firstEvent = *tasks[first].event;
                const std::string& name = firstEvent.getName();
                uint32_t events = 0;
                for (; i < count && events < group && tasks[i].event && tasks[i].event->hasNameOf(firstEvent); ++i, ++events) {
                    Event& event = *tasks[i].event;
                    // Only plain events are queued here: no virtual call.
                    runGuarded(name, [&event] { event.executePlain(); });
                    if (i != first)
                        keepSpare(tasks[i].event);
                }
                group = nextTimedGroup(stats.lapGroup(name, events), events);
                keepSpare(tasks[first].event);
                continue;
            }
            // A stretch of bare callbacks is timed once, as a whole.
            uint32_t calls = 0;
            for (; i < count && !tasks[i].event; ++i, ++calls) {
                // Released as soon as it returns, as an event releases its callback.
                std::function<void()> callback = std::move(tasks[i].callback);
                if (callback)
                    runGuarded(TaskName, callback);
            }
            stats.lap(TaskName, calls);
        }
        tasks.clear();
    }
}

void EventDispatcher::runDueScheduled()
{
    auto& entries = m_scheduled->entries;
    auto it = entries.begin();
    if (it == entries.end() || it->event->remainingTicks() > 0)
        return;

    ThreadList* ownList = callerList();
    StatsBatch stats(EventStatsType);
    for (; it != entries.end() && it->event->remainingTicks() <= 0; ++it) {
        const ScheduledEventPtr& event = it->event;
        runGuarded(event->getName(), [&] { event->execute(); });
        stats.lap(event->getName());
        if (event->nextCycle() && ownList) {
            std::lock_guard lock(ownList->lock);
            if (!isDisabled())
                ownList->scheduled.push_back(event);
        }
    }
    stats.flush();
    entries.erase(entries.begin(), it);
}

void EventDispatcher::runDeferred()
{
    ThreadList* lists = m_lists.load(std::memory_order_acquire);
    if (!lists)
        return;
    for (;;) {
        if (!m_deferred.empty()) {
            StatsBatch stats(EventStatsType);
            for (DeferredEvent& event : m_deferred) {
                if (event.callback)
                    runGuarded(event.name, event.callback);
                stats.lap(event.name);
            }
        }
        m_deferred.clear();
        for (uint32_t i = 0; i < m_listCount; ++i) {
            std::lock_guard lock(lists[i].lock);
            mergeInto(m_deferred, lists[i].deferred);
        }
        if (m_deferred.empty())
            return;
    }
}

void EventDispatcher::poll()
{
    AutoStat stat(m_options.pollStatsType, "PollDispatcher");
    mergeEvents();
    runEvents();
    runDueScheduled();
    runDeferred();
}

bool EventDispatcher::hasWork()
{
    ThreadList* lists = m_lists.load(std::memory_order_acquire);
    if (!lists)
        return false;
    for (uint32_t i = 0; i < m_listCount; ++i) {
        std::lock_guard lock(lists[i].lock);
        if (!lists[i].events.empty() || !lists[i].scheduled.empty() || !lists[i].deferred.empty())
            return true;
    }
    return false;
}

void EventDispatcher::waitForWork(std::chrono::microseconds maxWait)
{
    // Raised before the lists are looked at; see appendToCallerList.
    m_waiting.store(true, std::memory_order_relaxed);
    auto wait = maxWait;
    if (!m_scheduled->entries.empty()) {
        // The first entry's own due time, which poll tests too.
        const auto due = std::chrono::milliseconds(m_scheduled->entries.begin()->event->ticks() - Clock::realMillis());
        wait = std::min<std::chrono::microseconds>(wait, due);
    }
    const bool ready = wait.count() <= 0 || hasWork();
    {
        std::unique_lock lock(m_waker->mutex);
        if (!ready)
            m_waker->condition.wait_for(lock, wait, [this] { return m_waker->requested; });
        m_waker->requested = false;
    }
    m_waiting.store(false, std::memory_order_relaxed);
}

void EventDispatcher::wake()
{
    {
        std::lock_guard lock(m_waker->mutex);
        m_waker->requested = true;
    }
    m_waker->condition.notify_one();
}

void EventDispatcher::shutdown()
{
    for (;;) {
        runEvents();
        mergeEvents();
        if (!hasTakenEvents())
            break;
    }

    // The lists stay allocated: a poster may still hold a pointer to one.
    disableAndEmptyLists();
    m_scheduled->entries.clear();
    m_deferred.clear();
}
