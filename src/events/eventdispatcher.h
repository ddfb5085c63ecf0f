#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "events/event.h"
#include "events/scheduledevent.h"

// A queue of events that any thread posts to and one thread at a time
// drains with poll(). Posters append to one of several per-thread lists,
// each under its own spin lock, so they seldom contend.
class EventDispatcher
{
public:
    EventDispatcher();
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

    EventPtr addEvent(std::function<void()> callback);
    EventPtr addEventEx(std::string name, std::function<void()> callback);
    ScheduledEventPtr scheduleEvent(std::function<void()> callback, int32_t delay);
    ScheduledEventPtr scheduleEventEx(std::string name, std::function<void()> callback, int32_t delay);
    ScheduledEventPtr cycleEvent(std::function<void()> callback, int32_t delay);
    ScheduledEventPtr cycleEventEx(std::string name, std::function<void()> callback, int32_t delay);
    void deferEvent(std::function<void()> callback);
    void deferEventEx(std::string name, std::function<void()> callback);

    bool isDisabled() const { return m_disabled.load(std::memory_order_acquire); }

private:
    struct ThreadList;
    struct DeferredEvent;
    struct ScheduledQueue;

    ThreadList* callerList() const;
    ScheduledEventPtr postScheduled(std::string name, std::function<void()> callback, int32_t delay, int32_t maxCycles);
    void mergeEvents();
    void runEvents();
    void runDueScheduled();
    void runDeferred();
    int pollStatsType() const;
    void disableAndEmptyLists();

    std::atomic<bool> m_disabled{false};
    std::atomic<ThreadList*> m_lists{nullptr};
    uint32_t m_listCount{0};
    std::unique_ptr<ThreadList[]> m_listStorage;
    std::vector<EventPtr> m_events;
    std::vector<DeferredEvent> m_deferred;
    std::unique_ptr<ScheduledQueue> m_scheduled;
};

extern EventDispatcher g_dispatcher;
extern EventDispatcher g_mainDispatcher;
extern EventDispatcher g_drawDispatcher;

// Small thread id of the thread that ran static initialisation.
extern const uint16_t g_mainThreadId;
