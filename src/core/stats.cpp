/*
 * Adds up how often and how long named calls ran, keeps a list of single slow calls, and reports
 * these and the live widgets as text. AutoStat times one scope and hands its record to addTime();
 * StatsBatch merges successive laps of one name before passing them on. The call tables of all
 * types sit behind one mutex, with a per-thread shortcut to the entry used last. The ring of live
 * widgets and the widget inspector are used without that mutex, so calls that touch them must not
 * overlap between threads.
 */
#include "core/stats.h"

#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "core/clock.h"
#include "core/global.h"
#include "core/statsclock.h"

namespace
{
    constinit Global<Stats> s_stats;
}

constinit Stats& g_stats = s_stats.object;

namespace
{
    struct CallData
    {
        uint32_t calls{0};
        uint64_t time{0};
    };

    // Together with std::equal_to<> this lets the map be searched by string_view, so finding a
    // known name builds no string.
    struct NameHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };

    struct TypeBlock
    {
        std::unordered_map<std::string, CallData, NameHash, std::equal_to<>> calls;
        std::deque<StatsRecord> slowCalls;
        // Clock::realMicros() at the last clear() of this type; get() measures the elapsed time
        // for its Cpu column from here.
        int64_t since{0};
    };

    // Created on first use and never freed, so timing scopes that end during
    // static initialisation or destruction stay safe.
    struct StatsState
    {
        std::mutex mutex;
        TypeBlock blocks[Stats::TypeCount];
        // Counts the clears, which free entries another thread may have
        // remembered (see cachedEntry).
        uint64_t clears{0};
        // A ring through the live widgets' links: a tree of widgets is
        // built and taken down often. Its order is never read.
        StatsWidgetLink liveWidgets{nullptr, &liveWidgets, &liveWidgets};
        Stats::WidgetInspector inspector;
    };

    StatsState& state()
    {
        static StatsState* const s_state = new StatsState;
        return *s_state;
    }

    // One comparison rejects both ends: -1 turns into the largest unsigned value and so fails like
    // a type that is too high.
    bool validType(int type) { return static_cast<unsigned>(type) < static_cast<unsigned>(Stats::TypeCount); }

    // Finds or creates the entry. The reference outlives later insertions, since a rehash of an
    // unordered_map does not move its elements; only a clear ends it. The remembered pointers in
    // LastEntry rely on this.
    CallData& entry(TypeBlock& block, std::string_view name)
    {
        auto it = block.calls.find(name);
        if (it == block.calls.end())
            it = block.calls.emplace(std::string(name), CallData{}).first;
        return it->second;
    }

    // Set once the thread's LastEntry is destroyed: a timing that ends
    // later in the thread's (or the program's) shut-down must not touch it.
    thread_local bool t_lastGone = false;

    // The entry of the thread's previous update, found again without
    // hashing: a thread mostly adds to one name many times in a row (a
    // message's handler calling Lua once per record). Used under the mutex.
    struct LastEntry
    {
        ~LastEntry() { t_lastGone = true; }

        CallData* data{nullptr};
        // The state's clear count when data was stored; a different count now means data may point
        // to a freed entry.
        uint64_t clears{0};
        int type{0};
        std::string name;
    };
    thread_local LastEntry t_last;

    // Compares everything but the name, which the caller must still check. The clear count has to
    // match before data is followed, and both are steady only under the mutex.
    bool lastEntryHolds(const StatsState& s, int type) { return t_last.data && t_last.clears == s.clears && t_last.type == type; }

    // The name is in t_last.name.
    CallData& rememberEntry(StatsState& s, int type)
    {
        CallData& data = entry(s.blocks[type], t_last.name);
        t_last.data = &data;
        t_last.clears = s.clears;
        t_last.type = type;
        return data;
    }

    // Looks in the thread's remembered entry first and in the type's table otherwise. The caller
    // holds the mutex and has checked the type, which is used as an index unchecked.
    CallData& cachedEntry(StatsState& s, int type, std::string_view name)
    {
        if (t_lastGone)
            return entry(s.blocks[type], name);
        if (lastEntryHolds(s, type) && t_last.name == name)
            return *t_last.data;
        // Forgotten before the name changes: if creating the entry throws, the new name must not
        // be left paired with the old entry.
        t_last.data = nullptr;
        t_last.name.assign(name);
        return rememberEntry(s, type);
    }

    // The entry of "owner:field", a name built only when it is not the last one.
    CallData& cachedEntry(StatsState& s, int type, std::string_view owner, std::string_view field)
    {
        if (t_lastGone)
            return entry(s.blocks[type], std::string(owner).append(1, ':').append(field));
        const std::string& last = t_last.name;
        // The size is compared first, which also keeps the index of the colon within the name. For
        // owner "Item" and field "getId" the name must be 4 + 1 + 5 = 10 long with the colon at
        // index 4.
        if (lastEntryHolds(s, type) && last.size() == owner.size() + 1 + field.size() && last[owner.size()] == ':' &&
            last.compare(0, owner.size(), owner) == 0 && last.compare(owner.size() + 1, field.size(), field) == 0)
            return *t_last.data;
        t_last.data = nullptr;
        t_last.name.assign(owner).append(1, ':').append(field);
        return rememberEntry(s, type);
    }

    // At most 45 bytes, so the next column, padded to 50 - size, keeps a width of at least 5. A
    // 12-byte name leaves 38, and either way the column ends at 50, as in the header line.
    std::string_view cutName(std::string_view name) { return name.substr(0, 45); }
}

// Counts one call and, if it took longer than SlowCallMicros, also keeps the whole record. The
// extra text thus survives for slow calls only.
void Stats::addTime(int type, StatsRecord record)
{
    if (!validType(type))
        return;
    StatsState& s = state();
    std::lock_guard lock(s.mutex);
    TypeBlock& block = s.blocks[type];
    // The name is read here, before the record is moved into the slow list below.
    CallData& data = cachedEntry(s, type, record.name);
    ++data.calls;
    data.time += record.time;
    if (record.time <= SlowCallMicros)
        return;
    if (block.slowCalls.size() > MaxSlowCalls)
        block.slowCalls.pop_front();
    // New records go to the back, so the front is the oldest and getSlow() walks backwards to show
    // the newest first.
    block.slowCalls.push_back(std::move(record));
}

// Adds many calls at once. The time is a sum over them, so it is not held against the slow limit
// and leaves no slow record.
void Stats::addCalls(int type, std::string_view name, uint32_t calls, uint64_t time)
{
    if (!validType(type) || calls == 0)
        return;
    StatsState& s = state();
    std::lock_guard lock(s.mutex);
    CallData& data = cachedEntry(s, type, name);
    data.calls += calls;
    data.time += time;
}

void Stats::addCall(int type, std::string_view owner, std::string_view field, uint64_t time)
{
    if (!validType(type))
        return;
    // A slow call needs a record that owns its name, so the name is built and addTime() does the
    // rest. This must come before the lock below: addTime() takes the same mutex, which cannot be
    // locked twice by one thread.
    if (time > SlowCallMicros) {
        std::string name;
        name.reserve(owner.size() + 1 + field.size());
        name.append(owner).append(1, ':').append(field);
        addTime(type, StatsRecord{time, std::move(name), {}});
        return;
    }
    StatsState& s = state();
    std::lock_guard lock(s.mutex);
    CallData& data = cachedEntry(s, type, owner, field);
    ++data.calls;
    data.time += time;
}

// Drops the type's sums and restarts its elapsed time, but leaves its slow calls to clearSlow().
void Stats::clear(int type)
{
    if (!validType(type))
        return;
    StatsState& s = state();
    std::lock_guard lock(s.mutex);
    s.blocks[type].since = Clock::realMicros();
    s.blocks[type].calls.clear();
    // One count serves all types, so clearing one type also makes each thread look up its
    // remembered entry of another type again.
    ++s.clears;
}

// Frees no call entries, so the clear count stays as it is and remembered entries remain valid.
void Stats::clearSlow(int type)
{
    if (!validType(type))
        return;
    StatsState& s = state();
    std::lock_guard lock(s.mutex);
    s.blocks[type].slowCalls.clear();
}

void Stats::clearAll()
{
    StatsState& s = state();
    std::lock_guard lock(s.mutex);
    for (TypeBlock& block : s.blocks) {
        block.calls.clear();
        block.slowCalls.clear();
    }
    ++s.clears;
    m_sleepTime.store(0, std::memory_order_relaxed);
}

std::string Stats::get(int type, int limit, bool pretty)
{
    if (!validType(type))
        return {};
    StatsState& s = state();
    std::lock_guard lock(s.mutex);
    const TypeBlock& block = s.blocks[type];

    // The names are views into the map's keys, so the rows are good only while the lock is held.
    std::vector<std::pair<std::string_view, CallData>> rows;
    rows.reserve(block.calls.size());
    uint64_t total = 0;
    for (const auto& [name, data] : block.calls) {
        rows.emplace_back(name, data);
        // Summed over all entries, so the percentages refer to the whole type and not just to the
        // rows written.
        total += data.time;
    }
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second.time > b.second.time; });

    const int64_t now = Clock::realMicros();
    const int64_t elapsed = now - block.since;
    // Both are divisors below. The result is then wholly empty, without even the header line.
    if (total == 0 || elapsed == 0)
        return {};

    std::string out;
    auto it = std::back_inserter(out);
    if (pretty)
        fmt::format_to(it, "Function{:>42}{:>10}{:>10}{:>10}\n", "Calls", "Time (ms)", "Time (%)", "Cpu (%)");
    else
        fmt::format_to(it, "Stats|{}|{}|{}|{}|{}\n", type, limit, now, total, elapsed);

    int i = 0;
    for (const auto& [name, data] : rows) {
        if (i > limit)
            break;
        ++i;
        if (pretty) {
            const std::string_view cut = cutName(name);
            // Whole-number division cuts fractions off: 1500 microseconds out of a total of 4000
            // within 100000 elapsed show as 1 ms, 37 % and 1 %. The cast keeps the last division
            // signed, as elapsed is.
            fmt::format_to(it, "{}{:>{}}{:>10}{:>10}{:>10}\n", cut, data.calls, 50 - cut.size(), data.time / 1000,
                           data.time * 100 / total, static_cast<int64_t>(data.time) * 100 / elapsed);
        } else {
            fmt::format_to(it, "{}|{}|{}\n", name, data.calls, data.time);
        }
    }
    return out;
}

// Lists single slow calls, newest first and not sorted by time. Unlike get(), it writes the header
// even when no record follows.
std::string Stats::getSlow(int type, int limit, uint32_t minimumMillis, bool pretty)
{
    if (!validType(type))
        return {};
    StatsState& s = state();
    std::lock_guard lock(s.mutex);
    const TypeBlock& block = s.blocks[type];

    std::string out;
    auto it = std::back_inserter(out);
    if (pretty)
        fmt::format_to(it, "Function{:>42}{:>20}\n", "Time (ms)", "Extra description");
    else
        fmt::format_to(it, "Slow|{}|{}|{}|{}\n", type, limit, minimumMillis, Clock::realMicros());

    // Widened before multiplying: 5000000 ms make 5000000000 microseconds, more than 32 bits hold.
    const uint64_t minimum = static_cast<uint64_t>(minimumMillis) * 1000;
    int written = 0;
    for (auto record = block.slowCalls.rbegin(); record != block.slowCalls.rend(); ++record) {
        if (record->time < minimum)
            continue;
        if (written > limit)
            break;
        ++written;
        if (pretty) {
            const std::string_view cut = cutName(record->name);
            fmt::format_to(it, "{}{:>{}}{:>20}\n", cut, record->time / 1000, 50 - cut.size(), record->extra);
        } else {
            fmt::format_to(it, "{}|{}|{}\n", record->name, record->time, record->extra);
        }
    }
    return out;
}

void Stats::setWidgetInspector(WidgetInspector inspector) { state().inspector = std::move(inspector); }

// Links the widget in right behind the ring's fixed head. The ring keeps the address of the link
// itself, so the link must stay in place until removeWidget(), and it must not be added again
// while linked.
void Stats::addWidget(UIWidget* widget, StatsWidgetLink& link)
{
    bump(m_widgetsCreated);
    StatsWidgetLink& ring = state().liveWidgets;
    link.widget = widget;
    link.previous = &ring;
    link.next = ring.next;
    ring.next->previous = &link;
    ring.next = &link;
}

void Stats::removeWidget(StatsWidgetLink& link)
{
    // An unlinked link has no next, so removing it again changes neither the ring nor the count.
    if (!link.next)
        return;
    bump(m_widgetsDestroyed);
    // Both neighbours exist even for the last widget, because the head is part of the ring; no end
    // needs its own case.
    link.previous->next = link.next;
    link.next->previous = link.previous;
    link = StatsWidgetLink{};
}

namespace
{
    struct WidgetNode
    {
        UIWidget* widget;
        uint32_t descendants{0};
        std::vector<WidgetNode> children;
    };

    // Copies the widget tree below the given widget and marks each widget it reaches. The marks
    // are not consulted here, so the inspector's children must form a true tree; a cycle would
    // recurse without end.
    WidgetNode buildTree(UIWidget* widget, const Stats::WidgetInspector& inspector, std::unordered_set<UIWidget*>& marked)
    {
        WidgetNode node{widget, 0, {}};
        marked.insert(widget);
        for (UIWidget* child : inspector.children(widget)) {
            node.children.push_back(buildTree(child, inspector, marked));
            // The child itself plus all below it: a leaf adds 1, a child with 3 descendants adds
            // 4.
            node.descendants += 1 + node.children.back().descendants;
        }
        return node;
    }

    void writeTree(std::string& out, const WidgetNode& node, int depth, int limit, const Stats::WidgetInspector& inspector)
    {
        // Here the limit is a depth, not a number of rows. Stopping at a node with fewer than 50
        // descendants hides no larger branch, since a child has fewer descendants than its parent.
        if (depth >= limit || node.descendants < 50)
            return;
        fmt::format_to(std::back_inserter(out), "{}{}|{}\n", std::string(depth, '-'), inspector.id(node.widget), node.descendants);
        for (const WidgetNode& child : node.children)
            writeTree(out, child, depth + 1, limit, inspector);
    }

    struct SourceCount
    {
        uint32_t widgets{0};
        long useCount{0};
    };

    // By widget count, largest first; equal counts put the later source first.
    void writeSources(std::string& out, const std::map<std::string, SourceCount>& sources, uint32_t minimumWidgets, int limit)
    {
        std::vector<std::pair<std::string_view, SourceCount>> rows;
        for (const auto& [source, count] : sources)
            if (count.widgets > minimumWidgets)
                rows.emplace_back(source, count);
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            return a.second.widgets != b.second.widgets ? a.second.widgets > b.second.widgets : a.first > b.first;
        });
        int written = 0;
        for (const auto& [source, count] : rows) {
            // The first row is written whatever the limit: 3 gives up to three rows, 0 still gives
            // one.
            if (written > 0 && written >= limit)
                break;
            ++written;
            fmt::format_to(std::back_inserter(out), "{}|{}|{}\n", source, count.widgets, count.useCount);
        }
    }
}

// Walks the tree from the root to mark what is attached, then walks the ring of all live widgets;
// those without a mark count as unused. The mutex is not held, so the inspector's functions may
// record timings themselves without a deadlock.
std::string Stats::getWidgetsInfo(int limit, bool pretty)
{
    StatsState& s = state();
    const WidgetInspector& inspector = s.inspector;

    std::unordered_set<UIWidget*> marked;
    std::optional<WidgetNode> tree;
    // Each inspector function may be unset. Without a root no widget is marked, and all live ones
    // are reported as unused.
    if (inspector.root && inspector.children)
        if (UIWidget* root = inspector.root())
            tree = buildTree(root, inspector, marked);

    std::map<std::string, SourceCount> all, unused;
    uint32_t unmarked = 0;
    for (const StatsWidgetLink* link = s.liveWidgets.next; link != &s.liveWidgets; link = link->next) {
        UIWidget* const widget = link->widget;
        const std::string source = inspector.source ? inspector.source(widget) : std::string();
        const long uses = inspector.useCount ? inspector.useCount(widget) : 0;
        SourceCount& count = all[source];
        ++count.widgets;
        count.useCount += uses;
        if (!marked.contains(widget)) {
            ++unmarked;
            SourceCount& unusedCount = unused[source];
            ++unusedCount.widgets;
            unusedCount.useCount += uses;
        }
    }

    auto counts = [](const Counter& created, const Counter& destroyed) {
        const uint32_t c = created.load(std::memory_order_relaxed), d = destroyed.load(std::memory_order_relaxed);
        // Live, destroyed, created, in the order printed: 120 created and 30 destroyed appear as
        // 90 (30/120).
        return std::array<uint32_t, 3>{c - d, d, c};
    };
    const auto widgets = counts(m_widgetsCreated, m_widgetsDestroyed);
    const auto textures = counts(m_texturesCreated, m_texturesDestroyed);
    const auto creatures = counts(m_creaturesCreated, m_creaturesDestroyed);
    const auto things = counts(m_thingsCreated, m_thingsDestroyed);

    std::string out;
    auto it = std::back_inserter(out);
    if (pretty) {
        fmt::format_to(it, "Widgets: {} ({}/{}/{})\n", widgets[0], widgets[1], widgets[2], unmarked);
        fmt::format_to(it, "Textures: {} ({}/{})\n", textures[0], textures[1], textures[2]);
        fmt::format_to(it, "Creatures: {} ({}/{})\n", creatures[0], creatures[1], creatures[2]);
        fmt::format_to(it, "Things: {} ({}/{})\n", things[0], things[1], things[2]);
    } else {
        fmt::format_to(it, "{}|{}|{}|{}\n", widgets[0], widgets[1], widgets[2], unmarked);
        fmt::format_to(it, "{}|{}|{}\n", textures[0], textures[1], textures[2]);
        fmt::format_to(it, "{}|{}|{}\n", creatures[0], creatures[1], creatures[2]);
        fmt::format_to(it, "{}|{}|{}\n", things[0], things[1], things[2]);
    }

    out += "Active widgets (Widget|Childerns)\n";
    if (tree && inspector.id)
        writeTree(out, *tree, 0, limit, inspector);

    out += pretty ? "\n\nAll Widgets (Source|Widgets|UseCount)\n\n" : "AllWidgets|Source|Widgets|UseCount\n";
    writeSources(out, all, 20, limit);
    out += pretty ? "\n\nUnused Widgets (Source|Widgets|UseCount)\n\n" : "UnusedWidgets|Source|Widgets|UseCount\n";
    writeSources(out, unused, 0, limit);
    return out;
}

// Copies both texts, so the caller's views need to last only for this call.
AutoStat::AutoStat(int type, std::string_view name, std::string_view extra) :
    m_type(type), m_start(statsclock::now()), m_record{0, std::string(name), std::string(extra)} {}

AutoStat::~AutoStat()
{
    m_record.time = statsclock::micros(m_start, statsclock::now());
    g_stats.addTime(m_type, std::move(m_record));
}

StatsBatch::StatsBatch(int type) : m_type(type), m_last(statsclock::now()) {}

StatsBatch::~StatsBatch() { flush(); }

// Returns the time since the previous lap and starts the next one at the same clock reading, so
// nothing between laps is lost. Time spent before the first lap goes to that lap's name.
uint64_t StatsBatch::takeLapTime()
{
    const int64_t now = statsclock::now();
    const uint64_t time = statsclock::micros(m_last, now);
    m_last = now;
    return time;
}

// Only a single call is checked for slowness; the time of several calls together says nothing
// about one of them.
void StatsBatch::lap(const std::string& name, uint32_t calls)
{
    if (calls == 1)
        lapGroup(name, 1);
    else
        addToPending(name, calls, takeLapTime());
}

// Treats the lap as one unit that may be slow, however many calls it covers, and returns its time.
uint64_t StatsBatch::lapGroup(const std::string& name, uint32_t calls)
{
    const uint64_t time = takeLapTime();
    if (time > Stats::SlowCallMicros) {
        // A slow call needs its own record; keep the order of updates.
        flush();
        // The record counts as one call and carries all the time; the others are added with none.
        // A slow group of 4 gives 1 + 3 calls and its time once.
        g_stats.addTime(m_type, StatsRecord{time, name, {}});
        if (calls > 1)
            g_stats.addCalls(m_type, name, calls - 1, 0);
    } else {
        addToPending(name, calls, time);
    }
    return time;
}

// Only one name is pending at a time, so a change of name first hands over what was gathered.
void StatsBatch::addToPending(const std::string& name, uint32_t calls, uint64_t time)
{
    if (m_pendingCalls != 0 && name != m_pendingName)
        flush();
    if (m_pendingCalls == 0)
        m_pendingName = name;
    m_pendingCalls += calls;
    m_pendingTime += time;
}

void StatsBatch::flush()
{
    if (m_pendingCalls == 0)
        return;
    g_stats.addCalls(m_type, m_pendingName, m_pendingCalls, m_pendingTime);
    // A count of 0 marks the batch as empty. The old name may stay, as addToPending() replaces it
    // before the next use.
    m_pendingCalls = 0;
    m_pendingTime = 0;
}
