#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "events/event.h"
#include "events/scheduledevent.h"

// How a dispatcher behaves, fixed where it is defined.
struct DispatcherOptions
{
    // Statistics type of the poll's "PollDispatcher" timing.
    int pollStatsType{2};
    // addEvent and post from the main thread run the callback at once
    // instead of queuing it (the main thread's own dispatcher).
    bool runMainThreadPostsInline{false};
    // Called by every init(), before the lists exist.
    void (*onInit)(){nullptr};
};

// A queue of events that any thread posts to and one thread at a time
// drains with poll(). Posters append to one of several per-thread lists,
// each under its own spin lock, so they seldom contend.
class EventDispatcher
{
public:
    explicit EventDispatcher(DispatcherOptions options = {});
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // Creates one per-thread list per worker-pool thread; posts made before
    // are refused.
    void init();
    // Runs what is queued as plain events (and what they post), then drops
    // everything else and refuses further posts.
    void shutdown();
    void poll();

    // Queues a callback that no one holds a handle to: no event is made.
    // It runs in order with the plain events the same thread posts.
    void post(std::function<void()> callback);
    EventPtr addEvent(std::function<void()> callback);
    EventPtr addEventEx(std::string name, std::function<void()> callback);
    ScheduledEventPtr scheduleEvent(std::function<void()> callback, int32_t delay);
    ScheduledEventPtr scheduleEventEx(std::string name, std::function<void()> callback, int32_t delay);
    ScheduledEventPtr cycleEvent(std::function<void()> callback, int32_t delay);
    ScheduledEventPtr cycleEventEx(std::string name, std::function<void()> callback, int32_t delay);
    void deferEvent(std::function<void()> callback);
    void deferEventEx(std::string name, std::function<void()> callback);

    // Owner's thread: blocks until something is posted, a queued scheduled
    // event falls due, wake() is called or maxWait has passed; returns at
    // once when work is already waiting.
    void waitForWork(std::chrono::microseconds maxWait);
    // Any thread: ends the owner's waitForWork, or the next one at once.
    void wake();

    bool isDisabled() const { return m_disabled.load(std::memory_order_acquire); }

private:
    struct Task;
    struct ThreadList;
    struct DeferredEvent;
    struct ScheduledQueue;
    struct Waker;
    struct SpareEvent;

    // The thread's spare events, the newest last.
    static thread_local std::vector<SpareEvent> t_spareEvents;

    // The calling thread's last spare set up anew for `name`, with no
    // callback yet, or a new event when it has none.
    static SpareEvent& nextSpare(std::vector<SpareEvent>& spares, const std::string& name);
    // The cold paths of a post, out of line so that its common path keeps
    // few registers.
    [[gnu::noinline]] static SpareEvent& newSpare(const std::string& name, bool defaultName);
    // What a post that queued nothing hands out: a fresh event that never runs.
    [[gnu::noinline]] static EventPtr unqueuedEvent();
    [[gnu::noinline]] static EventPtr runInline(std::function<void()>& callback);
    // Keeps an event that has run as a spare when the handle is the last.
    static void keepSpare(EventPtr& event);
    EventPtr postEvent(const std::string& name, std::function<void()>&& callback);

    ThreadList* callerList() const;
    [[gnu::noinline]] ThreadList* findCallerList(uint64_t serial) const;
    // Runs append on the caller's list under its lock; false when refused.
    template<typename Append>
    bool appendToCallerList(Append&& append);
    bool hasWork();
    ScheduledEventPtr postScheduled(std::string name, std::function<void()> callback, int32_t delay, int32_t maxCycles);
    void mergeEvents();
    void runEvents();
    bool hasTakenEvents() const;
    void runDueScheduled();
    void runDeferred();
    bool runsInline() const;
    void disableAndEmptyLists();

    const DispatcherOptions m_options;
    std::atomic<bool> m_disabled{false};
    std::atomic<ThreadList*> m_lists{nullptr};
    uint32_t m_listCount{0};
    // For the remainder by m_listCount in two multiplications, not a division.
    uint64_t m_listCountInverse{0};
    // Set by init(), once the lists exist; 0 before.
    std::atomic<uint64_t> m_serial{0};
    std::unique_ptr<ThreadList[]> m_listStorage;
    // The events taken from each list by the last merge, in list order.
    std::unique_ptr<std::vector<Task>[]> m_taken;
    std::vector<DeferredEvent> m_deferred;
    std::unique_ptr<ScheduledQueue> m_scheduled;
    std::unique_ptr<Waker> m_waker;
    std::atomic<bool> m_waiting{false};
};

extern EventDispatcher& g_dispatcher;
extern EventDispatcher& g_mainDispatcher;
extern EventDispatcher& g_drawDispatcher;

// Small thread id of the thread that ran static initialisation.
extern const uint16_t g_mainThreadId;
