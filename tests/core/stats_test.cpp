/*
 * Checks the statistics that g_stats collects: calls go in under a type and a name, and come back
 * as text reports that the tests split into lines and fields. The call and slow-call reports begin
 * with a header line, so their expected sizes are one more than their rows. g_stats is shared by
 * the tests, so the StatsTest fixture clears its type first and lets a moment pass before anything
 * is read. The StatsClock tests hold the timing clock against the system's clocks, and the widget
 * test feeds a made-up tree through inspector callbacks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "core/stats.h"
#include "core/statsclock.h"

namespace
{
    // Type 5 has no recorder in the program, so nothing else writes to it.
    constexpr int Type = 5;

    // A new fixture is built for each test, so this clearing runs before each one. Totals and slow
    // calls are cleared by separate calls.
    struct StatsTest : testing::Test
    {
        StatsTest()
        {
            g_stats.clear(Type);
            g_stats.clearSlow(Type);
            // A report read in the microsecond of its clear is empty.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The time is in microseconds.
        void add(const std::string& name, uint64_t time, const std::string& extra = {})
        {
            g_stats.addTime(Type, StatsRecord{time, name, extra});
        }
    };

    // An empty text gives no parts, so at(0) on an empty report throws. A separator at the very
    // end adds no empty last part: "a|b|" gives two parts, and a report's final newline adds no
    // line.
    std::vector<std::string> split(const std::string& text, char separator)
    {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string part; std::getline(in, part, separator);)
            out.push_back(part);
        return out;
    }

    std::vector<std::string> lines(const std::string& text) { return split(text, '\n'); }

    bool allDigits(const std::string& text)
    {
        // all_of accepts an empty range, so a missing field has to be refused separately.
        return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    }
}

TEST_F(StatsTest, CallsAboveOneMillisecondBecomeSlowCalls)
{
    // The limit itself is not slow: 1000 stays out and 1001 gets in. The slow report is thus a
    // header and one row, while the full report has both names.
    add("exact", 1000);
    add("over", 1001, "why");
    EXPECT_EQ(lines(g_stats.getSlow(Type, 100, 0, false)).size(), 2u);
    EXPECT_EQ(lines(g_stats.getSlow(Type, 100, 0, false)).at(1), "over|1001|why");
    EXPECT_EQ(lines(g_stats.get(Type, 100, false)).size(), 3u);
}

TEST_F(StatsTest, SlowListKeepsAtMost10001Records)
{
    // slow0 to slow10001 are one more than the list holds, so slow0 drops out. The limit of 20000
    // below is above that cap, so it is the cap that cuts the report.
    for (int i = 0; i < 10002; ++i)
        add("slow" + std::to_string(i), 2000);
    const auto rows = lines(g_stats.getSlow(Type, 20000, 0, false));
    ASSERT_EQ(rows.size(), 1u + 10001u);
    EXPECT_EQ(rows[1], "slow10001|2000|");
    EXPECT_EQ(rows.back(), "slow1|2000|"); // the very first one was pushed out
}

TEST_F(StatsTest, GetWritesLimitPlusOneRowsLargestFirst)
{
    add("small", 10);
    add("large", 300);
    add("large", 300);
    add("middle", 100);
    struct Case
    {
        int limit;
        size_t rows;
    } cases[] = {{-1, 0}, {0, 1}, {1, 2}, {5, 3}};
    // A limit of 0 still gives one row and 1 gives two, while -1 gives only the header. With 5 the
    // three names run out first.
    for (const Case& c : cases)
        EXPECT_EQ(lines(g_stats.get(Type, c.limit, false)).size(), 1 + c.rows) << c.limit;

    const auto rows = lines(g_stats.get(Type, 5, false));
    const auto header = split(rows[0], '|');
    ASSERT_EQ(header.size(), 6u) << rows[0];
    // The second field is the type and the third the limit; both happen to be 5 here.
    EXPECT_EQ(header[0] + "|" + header[1] + "|" + header[2], "Stats|5|5");
    // These two fields depend on when the test runs, so only their form is checked.
    EXPECT_TRUE(allDigits(header[3]) && allDigits(header[5])) << rows[0];
    // The total over all names: 10 + 300 + 300 + 100.
    EXPECT_EQ(header[4], "710");
    EXPECT_EQ(rows[1], "large|2|600");
    EXPECT_EQ(rows[2], "middle|1|100");
    EXPECT_EQ(rows[3], "small|1|10");
}

TEST_F(StatsTest, PrettyReportsAlignTheirColumns)
{
    add("Protocol::parseMessage", 2500, "opcode 10");
    add(std::string(60, 'x'), 1500);

    // Times and shares are cut, not rounded: 2500 us shows as 2 ms, and of the 4000 us in total
    // the two names have 62.5% and 37.5%, shown as 62 and 37. The comparisons stop at character 70
    // because the Cpu column after it varies from run to run.
    const auto rows = lines(g_stats.get(Type, 5, true));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "Function                                     Calls Time (ms)  Time (%)   Cpu (%)");
    // The calls column ends at character 50, names are cut to 45.
    EXPECT_EQ(rows[1].substr(0, 70), "Protocol::parseMessage                           1         2        62");
    EXPECT_EQ(rows[2].substr(0, 70), fmt::format("{:x<45}    1         1        37", ""));

    const auto slow = lines(g_stats.getSlow(Type, 5, 0, true));
    ASSERT_EQ(slow.size(), 3u);
    EXPECT_EQ(slow[0], "Function                                 Time (ms)   Extra description");
    // The x row comes first because it was added last. Its extra text is empty, which leaves 20
    // blanks in that column.
    EXPECT_EQ(slow[1], fmt::format("{:x<45}    1{:20}", "", ""));
    EXPECT_EQ(slow[2], "Protocol::parseMessage                           2           opcode 10");
}

TEST_F(StatsTest, SlowReportFiltersByMinimumNewestFirst)
{
    add("a", 4999);
    add("b", 5000);
    add("c", 9000);
    // The minimum is in milliseconds and inclusive: 5 keeps b at 5000 us and drops a at 4999 us.
    const auto rows = lines(g_stats.getSlow(Type, 10, 5, false));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].starts_with("Slow|5|10|5|")) << rows[0];
    // The prefix checked above is 12 characters long, so this is the rest of the header.
    EXPECT_TRUE(allDigits(rows[0].substr(12))) << rows[0];
    EXPECT_EQ(rows[1], "c|9000|");
    EXPECT_EQ(rows[2], "b|5000|");
    EXPECT_EQ(lines(g_stats.getSlow(Type, -1, 0, false)).size(), 1u); // header only
}

TEST_F(StatsTest, ClearEmptiesTheReportAndClearAllKeepsTheSinceInstant)
{
    add("work", 50);
    g_stats.clear(Type);
    EXPECT_EQ(g_stats.get(Type, 10, false), "");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    add("work", 50);
    const auto before = lines(g_stats.get(Type, 10, false));
    // No sleep is needed after this one: the instant it keeps is already at least a millisecond
    // old, so the next report has a span to cover.
    g_stats.clearAll();
    add("work", 50);
    const auto after = lines(g_stats.get(Type, 10, false));
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(after.size(), 2u);
    // elapsed (the last field) still counts from the clear above.
    const auto elapsed = [](const std::string& header) { return std::stoll(header.substr(header.rfind('|') + 1)); };
    // Had clearAll restarted the count, this value would fall back to almost nothing. Equality is
    // allowed since both reports may fall within one microsecond.
    EXPECT_GE(elapsed(after[0]), elapsed(before[0]));
    EXPECT_EQ(after[1], "work|1|50");
}

TEST_F(StatsTest, OneNameUnderTwoTypesKeepsTwoCounts)
{
    constexpr int Other = 6;
    g_stats.clear(Other);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The types alternate under one name, so a lookup by name alone would mix them. Three rounds
    // give 3 calls and 30 us for one type, 6 calls and 60 us for the other.
    for (int i = 0; i < 3; ++i) {
        g_stats.addCalls(Type, "same", 1, 10);
        g_stats.addCalls(Other, "same", 2, 20);
    }
    EXPECT_EQ(lines(g_stats.get(Type, 10, false)).at(1), "same|3|30");
    EXPECT_EQ(lines(g_stats.get(Other, 10, false)).at(1), "same|6|60");
    // The fixture clears only Type, so this test removes what it added to the other one.
    g_stats.clear(Other);
}

// The timing clock may be the processor's counter, whose rate it measures
// against steady_clock while the program runs: rounds from its first use
// to past the point where the rate is fixed all agree with steady_clock.
TEST(StatsClock, TimingsAgreeWithTheSteadyClock)
{
    constexpr auto Nap = std::chrono::milliseconds(30);
    for (int round = 0; round < 9; ++round) {
        // The steady readings lie outside the two statsclock readings, so their span is the upper
        // bound, and the nap is the lower bound because sleep_for does not return early. Each side
        // gets 20 us of slack.
        const auto steadyStart = std::chrono::steady_clock::now();
        const int64_t start = statsclock::now();
        std::this_thread::sleep_for(Nap);
        const int64_t end = statsclock::now();
        const auto steady = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - steadyStart);
        const uint64_t micros = statsclock::micros(start, end);
        EXPECT_GE(micros + 20, static_cast<uint64_t>(std::chrono::microseconds(Nap).count())) << round;
        EXPECT_LE(micros, static_cast<uint64_t>(steady.count()) + 20) << round;
    }
    // An end before its start gives zero instead of wrapping round to a huge unsigned value.
    EXPECT_EQ(statsclock::micros(10, 5), 0u);
}

// The program's first timed call, early in its start-up, costs its thread
// no wait for the clock's rate: a fresh process times one call and ends
// with whether that took its thread under a fraction of a millisecond.
namespace
{
    [[noreturn]] void timeTheFirstCall()
    {
        // Counts the processor time of this thread only, so time lost to other processes on a busy
        // machine does not fail the test, while a busy wait for the rate would show.
        const auto threadNanos = [] {
            timespec now{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
            return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
        };
        const int64_t before = threadNanos();
        // The 1 added to the second reading keeps the end after the start even if both readings
        // are equal.
        const int64_t start = statsclock::now();
        (void)statsclock::micros(start, statsclock::now() + 1);
        const int64_t nanos = threadNanos() - before;
        std::fprintf(stderr, "first timing took %lld ns\n", static_cast<long long>(nanos));
        // The limit is 0.3 ms. The exit status carries the verdict to the parent, and the line on
        // stderr is the text the parent matches.
        std::exit(nanos < 300'000 ? 0 : 1);
    }
}

TEST(StatsClock, TheFirstTimingInAProcessDoesNotWait)
{
    // In this style the child runs the test program afresh instead of going on from a fork, so no
    // earlier test has used the clock in it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(timeTheFirstCall(), testing::ExitedWithCode(0), "first timing took");
}

// A timing may end while its thread winds down, after the statistics'
// own per-thread record of it is gone.
TEST_F(StatsTest, ATimingThatEndsAsItsThreadEndsStillCounts)
{
    struct EndsLate
    {
        ~EndsLate()
        {
            g_stats.addCalls(Type, std::string(40, 'l'), 1, 5);
            g_stats.addCall(Type, "late", std::string(30, 'f'), 3);
        }
    };
    // A thread's thread_local objects are destroyed before join returns, so the late calls are in
    // by the time the report is read.
    std::thread([] {
        // Made before the thread's first timing, so it is destroyed after.
        thread_local EndsLate endsLate;
        (void)endsLate;
        g_stats.addCalls(Type, std::string(20, 'e'), 1, 7);
    }).join();
    const std::vector<std::string> report = lines(g_stats.get(Type, 10, false));
    EXPECT_NE(std::find(report.begin(), report.end(), std::string(20, 'e') + "|1|7"), report.end());
    EXPECT_NE(std::find(report.begin(), report.end(), std::string(40, 'l') + "|1|5"), report.end());
    // addCall puts its two names together with a colon.
    EXPECT_NE(std::find(report.begin(), report.end(), "late:" + std::string(30, 'f') + "|1|3"), report.end());
}

TEST_F(StatsTest, TypesOutsideTheRangeAreIgnored)
{
    // types() is 7, so 0 to 6 are valid and 7 is the first one past the end. The time of 5000 us
    // would also make a slow call if the type were accepted.
    for (int type : {-1, 7, 9}) {
        g_stats.addTime(type, StatsRecord{5000, "x", {}});
        EXPECT_EQ(g_stats.get(type, 10, false), "") << type;
        EXPECT_EQ(g_stats.getSlow(type, 10, 0, false), "") << type;
    }
    EXPECT_EQ(g_stats.types(), 7);
}

TEST_F(StatsTest, TimingScopesAndBatchesAddUnderTheirNames)
{
    {
        // The time is added when the scope ends, so the block must close before the report is
        // read.
        AutoStat scope(Type, "scope");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    {
        StatsBatch batch(Type);
        batch.lap("Event");
        batch.lap("Event");
        batch.lap("Other");
        batch.lap("Event");
    }
    auto rows = lines(g_stats.get(Type, 10, false));
    ASSERT_EQ(rows.size(), 4u);
    // The rows come largest time first, and these times vary, so they are sorted by name to get
    // fixed places. The header stays out of the sort, and capitals sort before small letters.
    std::sort(rows.begin() + 1, rows.end());
    EXPECT_TRUE(rows[1].starts_with("Event|3|")) << rows[1];
    EXPECT_TRUE(rows[2].starts_with("Other|1|")) << rows[2];
    EXPECT_TRUE(rows[3].starts_with("scope|1|")) << rows[3];
}

TEST_F(StatsTest, AStretchTimedAsOneCountsEveryCallButNoSlowCall)
{
    {
        StatsBatch batch(Type);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // More than 2 ms pass here, but they are shared by three calls, so no single call is known
        // to have been slow.
        batch.lap("Event", 3);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        batch.lap("Slow");
    }
    const auto rows = lines(g_stats.get(Type, 10, false));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[1].starts_with("Event|3|") || rows[2].starts_with("Event|3|")) << rows[1] << " " << rows[2];
    // Only the single call over the limit is a slow call.
    EXPECT_EQ(lines(g_stats.getSlow(Type, 100, 0, false)).size(), 2u);
}

TEST(StatsWidgets, ReportCountsTreeAndSources)
{
    // A fake UI tree: the stats only pass widget pointers back to the inspector.
    struct Node
    {
        std::string id, source;
        std::vector<int> children;
    };
    std::vector<Node> nodes;
    nodes.push_back({"root", "/ui/root.kzui", {}});
    nodes.push_back({"panel", "/ui/panel.kzui", {}});
    nodes[0].children.push_back(1);
    for (int i = 0; i < 55; ++i) {
        nodes[1].children.push_back(static_cast<int>(nodes.size()));
        nodes.push_back({"item" + std::to_string(i), "/ui/item.kzui", {}});
    }
    // These are registered but are nobody's child, so the walk from the root does not reach them
    // and they count as unused.
    for (int i = 0; i < 3; ++i)
        nodes.push_back({"orphan" + std::to_string(i), "/ui/orphan.kzui", {}});
    // The node's address stands in for a widget and is only ever cast back. Adding to nodes after
    // this could move them and leave such pointers dangling.
    auto widget = [&](int index) { return reinterpret_cast<UIWidget*>(&nodes[index]); };
    auto node = [](UIWidget* w) { return reinterpret_cast<Node*>(w); };

    // The callbacks refer to locals of this test, so they must be replaced before it ends.
    g_stats.setWidgetInspector({
        [&] { return widget(0); },
        [&](UIWidget* w) {
            std::vector<UIWidget*> out;
            for (int child : node(w)->children)
                out.push_back(widget(child));
            return out;
        },
        [&](UIWidget* w) { return node(w)->id; },
        [&](UIWidget* w) { return node(w)->source; },
        [](UIWidget*) { return 2L; },
    });
    // The counters only grow, so compare against what they held before.
    const auto before = split(lines(g_stats.getWidgetsInfo(0, false)).at(0), '|');
    const int destroyed = std::stoi(before.at(1)), created = std::stoi(before.at(2));
    std::vector<StatsWidgetLink> links(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        g_stats.addWidget(widget(static_cast<int>(i)), links[i]);

    // The 60 are root, panel, 55 items and 3 orphans. A tree line counts the whole subtree, so
    // root has 56, and the childless items get no line. Each widget reports a use count of 2,
    // hence 110 and 6.
    const std::string pretty = g_stats.getWidgetsInfo(5, true);
    EXPECT_TRUE(pretty.starts_with(fmt::format("Widgets: 60 ({}/{}/3)\nTextures: ", destroyed, created + 60))) << pretty;
    EXPECT_NE(pretty.find("Active widgets (Widget|Childerns)\nroot|56\n-panel|55\n\n\nAll Widgets (Source|Widgets|UseCount)\n\n"
                          "/ui/item.kzui|55|110\n\n\nUnused Widgets (Source|Widgets|UseCount)\n\n/ui/orphan.kzui|3|6\n"),
              std::string::npos)
        << pretty;

    // Limit 0: no tree lines, but the first source row is always written.
    const std::string plain = g_stats.getWidgetsInfo(0, false);
    EXPECT_TRUE(plain.starts_with(fmt::format("60|{}|{}|3\n", destroyed, created + 60))) << plain;
    EXPECT_NE(plain.find("Active widgets (Widget|Childerns)\nAllWidgets|Source|Widgets|UseCount\n/ui/item.kzui|55|110\n"
                         "UnusedWidgets|Source|Widgets|UseCount\n/ui/orphan.kzui|3|6\n"),
              std::string::npos)
        << plain;

    // Leaving from the middle of the live list, and twice, keeps the rest.
    for (size_t i = nodes.size() - 3; i < nodes.size(); ++i) {
        // The second call finds the link already out and changes nothing: the destroyed count
        // below rises by 3, not 6.
        g_stats.removeWidget(links[i]);
        g_stats.removeWidget(links[i]);
    }
    const std::string after = g_stats.getWidgetsInfo(0, false);
    EXPECT_TRUE(after.starts_with(fmt::format("57|{}|{}|0\n", destroyed + 3, created + 60))) << after;
    EXPECT_EQ(after.find("orphan"), std::string::npos) << after;

    // Takes the rest out before nodes and links go away; the three removed above are passed again
    // harmlessly.
    for (StatsWidgetLink& link : links)
        g_stats.removeWidget(link);
    g_stats.setWidgetInspector({});
}
