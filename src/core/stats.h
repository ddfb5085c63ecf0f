#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class UIWidget;

// A live widget's place in the statistics' list of live widgets. The widget
// holds it, so counting a widget in and out allocates and hashes nothing.
struct StatsWidgetLink
{
    UIWidget* widget{nullptr};
    StatsWidgetLink* previous{nullptr};
    StatsWidgetLink* next{nullptr};
};

// One timed piece of work, in whole microseconds.
struct StatsRecord
{
    uint64_t time{0};
    std::string name;
    std::string extra;
};

// The framework's profiler: run time per named call in seven types, a list
// of slow calls, and live-object counters.
class Stats
{
public:
    static constexpr int TypeCount = 7;
    // Calls longer than this many microseconds are kept as slow calls.
    static constexpr uint64_t SlowCallMicros = 1000;
    static constexpr size_t MaxSlowCalls = 10000;

    // What the widget report needs to know of the UI tree; the UI toolkit
    // installs it.
    struct WidgetInspector
    {
        std::function<UIWidget*()> root;
        std::function<std::vector<UIWidget*>(UIWidget*)> children;
        std::function<std::string(UIWidget*)> id;
        std::function<std::string(UIWidget*)> source;
        std::function<long(UIWidget*)> useCount;
    };

    constexpr Stats() = default;

    void addTime(int type, StatsRecord record);
    // Adds calls none of which was slow, in one lock.
    void addCalls(int type, std::string_view name, uint32_t calls, uint64_t time);
    // Adds one call named "owner:field" (a call into Lua), a slow call when
    // over the limit.
    void addCall(int type, std::string_view owner, std::string_view field, uint64_t time);

    void clear(int type);
    void clearSlow(int type);
    void clearAll();

    std::string get(int type, int limit, bool pretty);
    std::string getSlow(int type, int limit, uint32_t minimumMillis, bool pretty);
    std::string getWidgetsInfo(int limit, bool pretty);

    uint64_t getSleepTime() const { return m_sleepTime.load(std::memory_order_relaxed); }
    void resetSleepTime() { m_sleepTime.store(0, std::memory_order_relaxed); }
    int types() const { return TypeCount; }

    void setWidgetInspector(WidgetInspector inspector);
    // Logic thread, as widgets are.
    void addWidget(UIWidget* widget, StatsWidgetLink& link);
    void removeWidget(StatsWidgetLink& link);

    // Diagnostic counters; a lost increment between threads is accepted.
    void addTexture() { bump(m_texturesCreated); }
    void removeTexture() { bump(m_texturesDestroyed); }
    void addThing() { bump(m_thingsCreated); }
    void removeThing() { bump(m_thingsDestroyed); }
    void addCreature() { bump(m_creaturesCreated); }
    void removeCreature() { bump(m_creaturesDestroyed); }

private:
    using Counter = std::atomic<uint32_t>;
    // Load and store, not a locked increment: cheap, and a rare lost count is fine.
    static void bump(Counter& counter) { counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }

    std::atomic<uint64_t> m_sleepTime{0};
    Counter m_widgetsCreated{0};
    Counter m_widgetsDestroyed{0};
    Counter m_texturesCreated{0};
    Counter m_texturesDestroyed{0};
    Counter m_thingsCreated{0};
    Counter m_thingsDestroyed{0};
    Counter m_creaturesCreated{0};
    Counter m_creaturesDestroyed{0};
};

extern Stats& g_stats;

// Times its own lifetime and adds it to g_stats under a type and a name.
class AutoStat
{
public:
    AutoStat(int type, std::string_view name, std::string_view extra = {});
    ~AutoStat();
    AutoStat(const AutoStat&) = delete;
    AutoStat& operator=(const AutoStat&) = delete;

private:
    int m_type;
    int64_t m_start;
    StatsRecord m_record;
};

// Times a run of work items back to back with one clock read per item and
// folds consecutive items of the same name into one update of g_stats.
class StatsBatch
{
public:
    explicit StatsBatch(int type);
    ~StatsBatch();
    StatsBatch(const StatsBatch&) = delete;
    StatsBatch& operator=(const StatsBatch&) = delete;

    // Ends the item that started at the previous lap (or construction), or
    // a stretch of `calls` items timed as one: their time is added whole and
    // none of them counts as a slow call on its own.
    void lap(const std::string& name, uint32_t calls = 1);
    // Ends a group of `calls` items of one name timed as one and returns
    // its time in microseconds: a group over the slow-call limit is kept as
    // one slow call (and counts every item).
    uint64_t lapGroup(const std::string& name, uint32_t calls);
    void flush();

private:
    uint64_t takeLapTime();
    void addToPending(const std::string& name, uint32_t calls, uint64_t time);

    int m_type;
    int64_t m_last;
    std::string m_pendingName;
    uint32_t m_pendingCalls{0};
    uint64_t m_pendingTime{0};
};
