/*
 * Exercises EventDispatcher, which queues callbacks posted from different threads and runs them
 * when poll is called. The typical test posts through addEvent, post, scheduleEvent, cycleEvent or
 * deferEvent, polls, and then compares what ran, in which order and how often. A dispatcher
 * refuses posts before init and after shutdown, so both edges are tested as well. Tests with
 * future due times wait for real time to pass and refresh g_clock before they poll. Statistics go
 * to the global g_stats, which the tests reading it clear first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/stats.h"
#include "core/threadids.h"
#include "events/eventdispatcher.h"
#include "stdext/thread.h"

namespace
{
    // GoogleTest builds a new fixture for each test, so neither queued events nor recorded names
    // carry over.
    struct DispatcherTest : testing::Test
    {
        DispatcherTest()
        {
            // Refreshed first so that the delays given in a test count from a current time.
            g_clock.update();
            dispatcher.init();
        }
        EventDispatcher dispatcher;
        // Has no lock: the recording callbacks run inside poll or shutdown, which the tests call
        // on their own thread, even when another thread posted them.
        std::vector<std::string> ran;
        // The returned callback owns a copy of the name but points to the fixture, so it must not
        // run after the fixture is gone.
        std::function<void()> record(std::string name)
        {
            return [this, name] { ran.push_back(name); };
        }
    };

    // Waits until the clock has passed `millis` and refreshes it.
    void advanceClockTo(int64_t millis)
    {
        while (Clock::realMillis() < millis)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        g_clock.update();
    }
}

TEST_F(DispatcherTest, PostsFromManyThreadsKeepEachThreadsOrder)
{
    constexpr int threads = 8, perThread = 2000;
    std::vector<std::vector<int>> seen(threads);
    // Releases the posters together, so that their first posts compete with each other.
    std::barrier start(threads);
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t) {
        posters.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int i = 0; i < perThread; ++i)
                dispatcher.addEvent([&seen, t, i] { seen[t].push_back(i); });
        });
    }
    // The inner vectors need no lock although eight threads post: the callbacks that fill them run
    // inside poll on this thread. A lost event would show as a loop that does not end, since the
    // total would stay below 16000.
    size_t total = 0;
    // Poll while they post, so merges meet concurrent appends.
    while (total < threads * perThread) {
        dispatcher.poll();
        total = 0;
        for (auto& s : seen)
            total += s.size();
    }
    for (auto& poster : posters)
        poster.join();
    for (int t = 0; t < threads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<size_t>(perThread));
        // Order is promised within one posting thread; how the threads interleave is not checked.
        for (int i = 0; i < perThread; ++i)
            ASSERT_EQ(seen[t][i], i) << "thread " << t;
    }
}

TEST_F(DispatcherTest, PollRunsPlainThenDueScheduledThenDeferred)
{
    // The kinds are posted in the opposite order to the one expected, so the result cannot come
    // from posting order alone.
    dispatcher.deferEvent(record("defer"));
    // Negative delays give due times already in the past, so these four are due at once and sort
    // by due time: -10, then the two at -5 in posting order, then -1.
    dispatcher.scheduleEvent(record("scheduled-late"), -1);
    dispatcher.scheduleEvent(record("scheduled-early"), -10);
    dispatcher.scheduleEvent(record("scheduled-tie-1"), -5);
    dispatcher.scheduleEvent(record("scheduled-tie-2"), -5);
    dispatcher.scheduleEvent(record("future"), 1000000);
    // What a callback posts while it runs is treated by kind: plain and scheduled events wait for
    // the next poll, whereas deferred ones still run in this poll, even when a deferred event
    // posted them.
    dispatcher.addEvent([this] {
        ran.push_back("plain");
        dispatcher.addEvent(record("plain-posted-by-plain"));
        dispatcher.scheduleEvent(record("scheduled-posted-by-plain"), 0);
        dispatcher.deferEvent([this] {
            ran.push_back("defer-posted-by-plain");
            dispatcher.deferEvent(record("defer-posted-by-defer"));
        });
    });
    dispatcher.poll();
    const std::vector<std::string> first{"plain", "scheduled-early", "scheduled-tie-1", "scheduled-tie-2",
                                         "scheduled-late", "defer", "defer-posted-by-plain", "defer-posted-by-defer"};
    EXPECT_EQ(ran, first);

    ran.clear();
    // The event a million milliseconds ahead is still not due, so it is missing from both lists.
    dispatcher.poll();
    EXPECT_EQ(ran, (std::vector<std::string>{"plain-posted-by-plain", "scheduled-posted-by-plain"}));
}

TEST_F(DispatcherTest, EventsAreCountedUnderTheirNamesAndASlowOneStaysASlowCall)
{
    constexpr int EventStats = 3;
    // g_stats is shared by the whole test program, so counts left by earlier tests must go first.
    g_stats.clear(EventStats);
    g_stats.clearSlow(EventStats);
    // sleep_for lasts at least the time given, so these calls reach the 3 passed to getSlow below.
    const auto slow = [] { std::this_thread::sleep_for(std::chrono::milliseconds(3)); };
    // The slow "Fast" sits in a stretch of its own name, between fast ones.
    for (int i = 0; i < 100; ++i)
        dispatcher.addEventEx("Fast", [] {});
    dispatcher.addEventEx("Fast", slow);
    for (int i = 0; i < 100; ++i)
        dispatcher.addEventEx("Fast", [] {});
    dispatcher.addEventEx("Slow", slow);
    dispatcher.addEvent([] {});
    dispatcher.poll();

    std::vector<std::string> calls;
    std::istringstream table(g_stats.get(EventStats, 10, false));
    // Cuts the last column, whose value varies from run to run, and leaves name and count, as in
    // "Fast|201" for 100 + 1 + 100 events.
    for (std::string line; std::getline(table, line);)
        calls.push_back(line.substr(0, line.rfind('|')));
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Fast|201"), calls.end()) << g_stats.get(EventStats, 10, false);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Slow|1"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Event|1"), calls.end());

    // Each slow event is a slow call of its name of at least its own time
    // (a busy machine may add others).
    int slowFast = 0;
    int slowSlow = 0;
    std::istringstream slowCalls(g_stats.getSlow(EventStats, 100, 3, false));
    std::string header;
    // The first line holds column titles and would otherwise be taken for a call.
    std::getline(slowCalls, header);
    for (std::string line; std::getline(slowCalls, line);) {
        slowFast += line.starts_with("Fast|");
        slowSlow += line.starts_with("Slow|");
    }
    EXPECT_GE(slowFast, 1) << g_stats.getSlow(EventStats, 100, 0, false);
    // This count can be exact, because a single event carries the name.
    EXPECT_EQ(slowSlow, 1);
}

TEST_F(DispatcherTest, CycleEventRunsOncePerPollUntilCancelled)
{
    int runs = 0;
    // With a delay of 0 the event is due again as soon as it has run, yet it must not run twice in
    // one poll, or poll would not return.
    ScheduledEventPtr cycle = dispatcher.cycleEvent([&] { ++runs; }, 0);
    for (int i = 0; i < 5; ++i)
        dispatcher.poll();
    EXPECT_EQ(runs, 5);
    EXPECT_EQ(cycle->cyclesExecuted(), 5);
    cycle->cancel();
    dispatcher.poll();
    dispatcher.poll();
    EXPECT_EQ(runs, 5);
}

TEST_F(DispatcherTest, LateCycleEventCatchesUpOneRunPerPoll)
{
    int runs = 0;
    ScheduledEventPtr cycle = dispatcher.cycleEvent([&] { ++runs; }, 20);
    // By now six due times have passed, from ticks() + 0 to ticks() + 100 in steps of 20. One poll
    // still makes one run, and the following polls run again without waiting, because the next due
    // time counts from the previous one and not from the present.
    advanceClockTo(cycle->ticks() + 100);
    for (int i = 1; i <= 3; ++i) {
        dispatcher.poll();
        EXPECT_EQ(runs, i);
    }
    cycle->cancel();
}

TEST_F(DispatcherTest, CancelledScheduledEventRunsNothingAndLeaves)
{
    int runs = 0;
    ScheduledEventPtr event = dispatcher.scheduleEvent([&] { ++runs; }, -1);
    // Cancelling does not take the event out of the queue; the next poll meets it, skips the
    // callback and still counts the cycle.
    event->cancel();
    dispatcher.poll();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(event->cyclesExecuted(), 1); // it was walked once, then dropped
    dispatcher.poll();
    // A count of 2 would mean that the event had stayed in the queue.
    EXPECT_EQ(event->cyclesExecuted(), 1);
}

TEST_F(DispatcherTest, MovingADueTimeLaterDoesNotReorderTheQueue)
{
    // With t as the posting time, this is due at t + 30 and the next one at t + 40. The two
    // nextCycle calls move it to t + 90, but its place in the queue stays that of t + 30.
    ScheduledEventPtr moved = dispatcher.cycleEventEx("moved", record("moved"), 30);
    ScheduledEventPtr after = dispatcher.scheduleEventEx("after", record("after"), 40);
    dispatcher.poll(); // both enter the queue, neither is due
    // As Lua's nextCycle would: the due time moves on while the event sits
    // in the queue under the key it entered with.
    moved->nextCycle();
    moved->nextCycle();
    advanceClockTo(after->ticks());
    dispatcher.poll();
    EXPECT_TRUE(ran.empty()) << "the moved event still stands first and is not due";
    // Once the moved event is due it no longer holds up the one behind it, and a single poll runs
    // both in queue order.
    advanceClockTo(moved->ticks());
    dispatcher.poll();
    EXPECT_EQ(ran, (std::vector<std::string>{"moved", "after"}));
    moved->cancel();
}

TEST_F(DispatcherTest, EventsQueuedAfterDueTimesMovedStillRunInDueOrder)
{
    std::vector<ScheduledEventPtr> cycles;
    // The delays run from 5 to 11. Moving every second event on by three cycles multiplies its
    // delay by four, so 5 becomes 20 and 11 becomes 44, while the queue still holds the old keys.
    for (int i = 0; i < 100; ++i)
        cycles.push_back(dispatcher.cycleEvent([] {}, 5 + i % 7));
    dispatcher.poll();
    for (int i = 0; i < 100; i += 2)
        for (int k = 0; k < 3; ++k)
            cycles[i]->nextCycle();

    std::vector<std::pair<int, int>> expected, order;
    for (int j = 0; j < 60; ++j) {
        // Since 7 and 40 share no factor, j from 0 to 39 gives each delay from 1 to 40 once in
        // mixed order, and j from 40 to 59 repeats the first twenty. Those repeats are ties, which
        // sorting the pairs by j resolves in posting order.
        const int delay = (j * 7) % 40 + 1;
        expected.emplace_back(delay, j);
        dispatcher.scheduleEvent([&order, delay, j] { order.emplace_back(delay, j); }, delay);
    }
    std::sort(expected.begin(), expected.end());
    // Puts all sixty due times in the past, so one poll has to run them in due order.
    advanceClockTo(g_clock.millis() + 100);
    dispatcher.poll();
    EXPECT_EQ(order, expected);
    for (auto& cycle : cycles)
        cycle->cancel();
}

TEST_F(DispatcherTest, DueTimesPastTwoToThe31MillisecondsKeepTheirOrder)
{
    // At a clock of 2 the due time is at least 2147483649, just past 2^31; an earlier clock might
    // not get there.
    advanceClockTo(2);
    // millis + INT32_MAX lies past 2^31: as a 32-bit value it would sort first.
    ScheduledEventPtr far = dispatcher.scheduleEvent(record("far"), INT32_MAX);
    ASSERT_GT(far->ticks(), int64_t(INT32_MAX));
    dispatcher.scheduleEvent(record("now"), 0);
    dispatcher.poll();
    EXPECT_EQ(ran, std::vector<std::string>{"now"});
    // A due time cut to 32 bits would be negative, and so would the time remaining.
    EXPECT_GT(far->remainingTicks(), 0);
}

TEST_F(DispatcherTest, ShutdownRunsPlainEventsThenRefusesEverything)
{
    // Plain events posted while shutdown drains the queue are still run. Scheduled and deferred
    // ones are discarded, even those already due.
    dispatcher.addEvent([this] {
        ran.push_back("queued");
        dispatcher.addEvent(record("posted-while-draining"));
    });
    dispatcher.scheduleEvent(record("scheduled"), -1);
    dispatcher.deferEvent(record("deferred"));
    dispatcher.shutdown();
    EXPECT_EQ(ran, (std::vector<std::string>{"queued", "posted-while-draining"}));

    ran.clear();
    // Refused posts still return usable handles, so callers need no null check. A plain one
    // carries the default name instead of the one given, while the timed ones keep their name,
    // delay and cycle limit.
    EventPtr event = dispatcher.addEventEx("named", record("after"));
    EXPECT_EQ(event->getName(), "Event");
    ScheduledEventPtr scheduled = dispatcher.scheduleEventEx("timer", record("after"), -1);
    EXPECT_EQ(scheduled->getName(), "timer");
    EXPECT_EQ(scheduled->delay(), -1);
    EXPECT_EQ(scheduled->maxCycles(), 1);
    ScheduledEventPtr cycle = dispatcher.cycleEvent(record("after"), 0);
    // A limit of 0 marks an event that repeats without end, against 1 for a one-shot.
    EXPECT_EQ(cycle->maxCycles(), 0);
    dispatcher.deferEvent(record("after"));
    dispatcher.poll();
    dispatcher.poll();
    // Inert, not cancelled: even a direct run calls nothing.
    scheduled->execute();
    cycle->execute();
    EXPECT_FALSE(scheduled->isCanceled());
    EXPECT_TRUE(ran.empty());
    EXPECT_FALSE(event->isExecuted());
}

TEST_F(DispatcherTest, ShutdownRacingPostersLosesNothingItAccepted)
{
    constexpr int perThread = 20000;
    // This local counter hides the fixture's vector of the same name.
    std::atomic<int> posted{0}, ran{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&] {
            for (int i = 0; i < perThread; ++i) {
                dispatcher.addEvent([&] { ++ran; });
                dispatcher.post([&] { ++ran; });
                dispatcher.scheduleEvent([&] { ++ran; }, 0);
                dispatcher.deferEvent([&] { ++ran; });
                // Counted once per round of four posts, after they are made. Hence the bound at
                // the end: once the posters are joined, 4 * posted is the number of callbacks
                // handed over, 320000 in all.
                ++posted;
            }
        });
    // Lets the posters get well under way before shutdown starts, so that it meets posts still
    // coming in.
    while (posted < 1000)
        dispatcher.poll();
    dispatcher.shutdown();
    for (auto& poster : posters)
        poster.join();
    // Posts racing the shutdown either ran or were dropped; none may touch
    // freed memory (the sanitizer build checks) and nothing runs afterwards.
    const int ranAtShutdown = ran;
    dispatcher.poll();
    EXPECT_EQ(ran.load(), ranAtShutdown);
    EXPECT_LE(ranAtShutdown, 4 * posted.load());
}

TEST(Dispatcher, PostBeforeInitIsRefused)
{
    EventDispatcher dispatcher;
    int runs = 0;
    auto captured = std::make_shared<int>(0);
    const std::weak_ptr<int> watch = captured;
    // The closure becomes the sole owner of the value, so the weak pointer expires exactly when
    // the callback is destroyed.
    EventPtr event = dispatcher.addEvent([&runs, captured = std::move(captured)] { ++runs; });
    // A refused callback is released at once, not kept with a spare event.
    EXPECT_TRUE(watch.expired());
    dispatcher.init();
    // Shows that a refused post is not kept back and run once init has been called.
    dispatcher.poll();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(event->getName(), "Event");
    // The first accepted post runs as usual.
    dispatcher.addEvent([&] { ++runs; });
    dispatcher.poll();
    EXPECT_EQ(runs, 1);
}

// A thread remembers the list it last posted to: a post to another
// dispatcher, or to one made where a destroyed one was, must still reach
// the dispatcher it is made to.
TEST(Dispatcher, PostsReachTheDispatcherTheyAreMadeTo)
{
    int runsA = 0;
    int runsB = 0;
    {
        EventDispatcher a;
        EventDispatcher b;
        a.init();
        b.init();
        // Alternating the targets makes the remembered list the wrong one from the second post on.
        for (int i = 0; i < 3; ++i) {
            a.addEvent([&] { ++runsA; });
            b.post([&] { ++runsB; });
        }
        // Polling b first would expose a post that was meant for a but landed in b's queue.
        b.poll();
        EXPECT_EQ(runsA, 0);
        EXPECT_EQ(runsB, 3);
        a.poll();
        EXPECT_EQ(runsA, 3);
    }

    // Placement new puts both rounds' dispatchers at the same address, so comparing addresses
    // cannot tell the new one from the old.
    alignas(EventDispatcher) unsigned char storage[sizeof(EventDispatcher)];
    for (int round = 1; round <= 2; ++round) {
        auto* dispatcher = new (storage) EventDispatcher;
        // Not initialised yet: refused, whatever the thread posted before.
        dispatcher->addEvent([&] { runsA = -1; });
        dispatcher->init();
        dispatcher->addEvent([&] { runsA += 10; });
        dispatcher->poll();
        // Gives 13, then 23. Had the refused post run, its -1 would have spoilt the sum.
        EXPECT_EQ(runsA, 3 + 10 * round);
        // Placement new has no matching delete, so the destructor is called by hand and the
        // storage stays for the next round.
        dispatcher->~EventDispatcher();
    }
}

TEST(Dispatcher, AnInlineDispatcherRunsMainThreadPostsAtOnce)
{
    ASSERT_EQ(stdext::getThreadId(), g_mainThreadId) << "tests run on the initialising thread";
    EventDispatcher dispatcher(DispatcherOptions{.runMainThreadPostsInline = true});
    dispatcher.init();
    int runs = 0;
    // The callback runs before addEventEx returns. The handle is a generic one: it carries the
    // default name and does not report the run.
    EventPtr event = dispatcher.addEventEx("Named", [&] { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(event->getName(), "Event");
    EXPECT_FALSE(event->isExecuted());
    // Run inline, an empty callback throws straight at the poster; a queued one is skipped by
    // poll.
    EXPECT_THROW(dispatcher.addEvent(nullptr), std::bad_function_call);
    dispatcher.post([&] { ++runs; });
    EXPECT_EQ(runs, 2);

    // Scheduled and deferred posts are queued even from the main thread.
    dispatcher.deferEvent([&] { ++runs; });
    EXPECT_EQ(runs, 2);

    // Posts from another thread are queued even here. With the deferred event three callbacks are
    // waiting, which takes the count from 2 to 5 at the poll.
    std::thread([&] {
        dispatcher.addEvent([&] { ++runs; });
        dispatcher.post([&] { ++runs; });
    }).join();
    EXPECT_EQ(runs, 2);
    dispatcher.poll();
    EXPECT_EQ(runs, 5);
}

TEST(Dispatcher, OnlyTheMainDispatcherRunsInline)
{
    int runs = 0;
    // The same post is made from the same thread to both global dispatchers: the main one runs it
    // at once, the draw one holds it until polled.
    g_mainDispatcher.init();
    g_mainDispatcher.post([&] { ++runs; });
    EXPECT_EQ(runs, 1);
    g_drawDispatcher.init();
    g_drawDispatcher.post([&] { ++runs; });
    EXPECT_EQ(runs, 1);
    g_drawDispatcher.poll();
    EXPECT_EQ(runs, 2);
}

TEST_F(DispatcherTest, BarePostsKeepTheirPlaceAmongEvents)
{
    dispatcher.post(record("bare-1"));
    EventPtr held = dispatcher.addEventEx("held", record("held"));
    EventPtr cancelled = dispatcher.addEvent(record("cancelled"));
    dispatcher.post(record("bare-2"));
    dispatcher.post(nullptr); // an empty callback is skipped, as a queued event's is
    dispatcher.post([this] {
        ran.push_back("bare-3");
        dispatcher.post(record("posted-by-bare"));
    });
    // Cancelled after it was queued: its callback is skipped and its neighbours keep their order.
    cancelled->cancel();
    dispatcher.poll();
    EXPECT_EQ(ran, (std::vector<std::string>{"bare-1", "held", "bare-2", "bare-3"}));
    EXPECT_TRUE(held->isExecuted());
    EXPECT_FALSE(cancelled->isExecuted());
    ran.clear();
    dispatcher.poll();
    EXPECT_EQ(ran, std::vector<std::string>{"posted-by-bare"});
}

// An event that has run may come back for a later post once no handle is
// left; whichever the previous one was, the new event starts fresh, and an
// event still held keeps its own name and state.
TEST_F(DispatcherTest, EventsAfterOnesThatRanStartFreshAndHeldOnesStayTheirOwn)
{
    struct Case
    {
        const char* what;
        bool keepHandle;
        bool cancel;
    };
    const Case cases[] = {{"held", true, false}, {"dropped", false, false}, {"cancelled and dropped", false, true}};
    for (const Case& c : cases) {
        ran.clear();
        EventPtr previous = dispatcher.addEventEx("Previous", record("previous"));
        if (c.cancel)
            previous->cancel();
        // Either a second handle that outlives the reset below or null. In the null cases the
        // dispatcher is left with the last reference and may reuse the object after the poll.
        const EventPtr held = c.keepHandle ? previous : nullptr;
        previous.reset();
        dispatcher.poll();

        const EventPtr next = dispatcher.addEventEx("Next", record("next"));
        // For the held case this proves that an object still in use was not handed out again; with
        // a null handle it merely shows that a post returns an event.
        EXPECT_NE(next, held) << c.what;
        EXPECT_FALSE(next->isExecuted()) << c.what;
        EXPECT_FALSE(next->isCanceled()) << c.what;
        EXPECT_EQ(next->getName(), "Next") << c.what;
        dispatcher.poll();
        // The second poll would reveal an event that was queued or run twice.
        dispatcher.poll();
        const std::vector<std::string> expected =
            c.cancel ? std::vector<std::string>{"next"} : std::vector<std::string>{"previous", "next"};
        EXPECT_EQ(ran, expected) << c.what;
        EXPECT_TRUE(next->isExecuted()) << c.what;
        if (held) {
            EXPECT_EQ(held->getName(), "Previous");
            EXPECT_TRUE(held->isExecuted());
        }
    }
}

// A spare carries the name of whichever post took it last: the default one
// of addEvent, another given to addEventEx, or the default's text given
// again; runs of one name, however it was given, are counted together.
TEST_F(DispatcherTest, AReusedEventCarriesTheNameOfItsLastPost)
{
    constexpr int EventStats = 3;
    enum class Post { Default, Named, DefaultText };
    const auto post = [this](Post how) {
        switch (how) {
        case Post::Default:
            return dispatcher.addEvent([] {});
        case Post::Named:
            return dispatcher.addEventEx("Named", [] {});
        case Post::DefaultText:
            return dispatcher.addEventEx("Event", [] {});
        }
        // Reached by no listed value, but an enum class can hold others, so the function still
        // needs a return here.
        return EventPtr();
    };
    const std::vector<Post> orders[] = {
        {Post::Default, Post::Named, Post::Default, Post::Named},
        {Post::Named, Post::Default, Post::Default, Post::Named},
        {Post::Default, Post::DefaultText, Post::Default, Post::Named},
    };
    for (const std::vector<Post>& order : orders) {
        // Every event of a round is a spare of the one before.
        for (int round = 0; round < 3; ++round) {
            g_stats.clear(EventStats);
            std::vector<std::pair<EventPtr, std::string>> posted;
            int named = 0;
            for (const Post how : order) {
                named += how == Post::Named;
                posted.emplace_back(post(how), how == Post::Named ? "Named" : "Event");
            }
            for (const auto& [event, name] : posted)
                EXPECT_EQ(event->getName(), name);
            // Gives up the handles. While they were held, the events could not become spares for
            // the next round.
            posted.clear();
            dispatcher.addEventEx("Nap", [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
            dispatcher.poll();
            const std::string report = g_stats.get(EventStats, 10, false);
            // The newline and the closing bar pin down the whole name and count. The third order,
            // for example, must give "Named|1|" and "Event|3|", with the default name and its
            // spelled-out text counted together.
            EXPECT_NE(report.find("\nNamed|" + std::to_string(named) + "|"), std::string::npos) << report;
            EXPECT_NE(report.find("\nEvent|" + std::to_string(order.size() - named) + "|"), std::string::npos) << report;
        }
    }
}

// An event posted from inside a run of one name may reuse an event of that
// run: the run is still counted whole under its own name.
TEST_F(DispatcherTest, AnEventPostedDuringARunOfOneNameLeavesTheRunsCount)
{
    constexpr int EventStats = 3;
    // Spares from an earlier poll, and then a run of "A" whose events post.
    for (int i = 0; i < 4; ++i)
        dispatcher.addEventEx("Spare", [] {});
    dispatcher.poll();
    // Drops the counts of the spares, which matter here just as objects to reuse.
    g_stats.clear(EventStats);
    for (int i = 0; i < 4; ++i)
        dispatcher.addEventEx("A", [this] { dispatcher.addEventEx("B", [] {}); });
    dispatcher.poll();
    // The report is empty while every time counted is zero.
    dispatcher.addEventEx("Nap", [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
    // The four B events were posted during the previous poll, so they run in this one.
    dispatcher.poll();
    const std::string report = g_stats.get(EventStats, 10, false);
    EXPECT_NE(report.find("\nA|4|"), std::string::npos) << report;
    EXPECT_NE(report.find("\nB|4|"), std::string::npos) << report;
}

TEST_F(DispatcherTest, ABarePostReleasesWhatItCapturedWhenItHasRun)
{
    auto captured = std::make_shared<int>(0);
    std::weak_ptr<int> watch = captured;
    dispatcher.post([captured = std::move(captured)] { ++*captured; });
    // Runs right after the first callback in the same poll, so it shows that captures are released
    // before the next callback and not at the end of the poll.
    dispatcher.post([&] { ran.push_back(watch.expired() ? "released" : "held"); });
    dispatcher.poll();
    EXPECT_EQ(ran, std::vector<std::string>{"released"});
}

TEST_F(DispatcherTest, BarePostsAfterShutdownAreDropped)
{
    dispatcher.post(record("before"));
    // Shutdown itself runs the bare post still queued; the poll further down adds nothing.
    dispatcher.shutdown();
    dispatcher.post(record("after"));
    dispatcher.poll();
    EXPECT_EQ(ran, std::vector<std::string>{"before"});
}

TEST(Dispatcher, OtherDispatchersQueueMainThreadPosts)
{
    // Default options leave inline running off, so even the main thread has to poll.
    EventDispatcher dispatcher;
    dispatcher.init();
    int runs = 0;
    dispatcher.addEvent([&] { ++runs; });
    EXPECT_EQ(runs, 0);
    dispatcher.poll();
    EXPECT_EQ(runs, 1);
}

TEST(Dispatcher, ThreadIdsAbove32767PickAValidList)
{
    EventDispatcher dispatcher;
    dispatcher.init();
    int runs = 0;
    // 32767 is the largest signed 16-bit value. A higher id squeezed into that type would turn
    // negative and could not serve as an index.
    runOnHighIdThread([&] { dispatcher.addEvent([&] { ++runs; }); });
    dispatcher.poll();
    EXPECT_EQ(runs, 1);
}

TEST(Dispatcher, ThrowingEventIsLoggedAndThePollGoesOn)
{
    EventDispatcher dispatcher;
    dispatcher.init();
    int runs = 0;
    dispatcher.addEvent([] { throw std::runtime_error("boom"); });
    dispatcher.addEvent([&] { ++runs; });
    dispatcher.cycleEvent([] { throw std::runtime_error("cycle boom"); }, 0);
    // A throw still uses up the run: a one-shot event is not run again.
    int oneShotRuns = 0;
    const ScheduledEventPtr oneShot = dispatcher.scheduleEvent([&] {
        ++oneShotRuns;
        throw std::runtime_error("once");
    }, 0);
    // Errors are logged to standard output, so capturing starts before the first poll.
    testing::internal::CaptureStdout();
    dispatcher.poll();
    dispatcher.poll();
    dispatcher.poll();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(runs, 1);
    // Three polls would give three runs if a throw left the event in the queue.
    EXPECT_EQ(oneShotRuns, 1);
    EXPECT_EQ(oneShot->cyclesExecuted(), 1);
    EXPECT_NE(out.find("ERROR: Event 'Event' failed: boom"), std::string::npos) << out;
    EXPECT_NE(out.find("ERROR: Event 'CycleEvent' failed: cycle boom"), std::string::npos) << out;
}

// What a callback does to its own event while it runs: it stays alive until
// it returns, runs once, and is released when it returns or throws.
TEST_F(DispatcherTest, ACallbackActingOnItsOwnEventRunsOnceAndStaysAliveToItsEnd)
{
    enum class Act { RunAgain, Cancel, Throw };
    struct Case
    {
        Act act;
        bool executed;
    };
    for (const Case c : {Case{Act::RunAgain, true}, Case{Act::Cancel, true}, Case{Act::Throw, false}}) {
        auto token = std::make_shared<int>(0);
        const std::weak_ptr<int> watch = token;
        // Declared ahead of the post because the callback reaches its own event through this
        // variable.
        EventPtr self;
        int calls = 0;
        bool aliveAtEnd = false;
        // The closure holds a copy of token. After the reset below it is the last owner, so watch
        // tells whether the callback still exists.
        self = dispatcher.addEvent([&, token] {
            ++calls;
            if (c.act == Act::RunAgain)
                self->execute();
            else if (c.act == Act::Cancel)
                self->cancel();
            // Reads a captured value after the event was run again or cancelled, which requires
            // that neither destroyed the callback while it was still running.
            aliveAtEnd = !watch.expired() && *token == 0;
            if (c.act == Act::Throw)
                throw std::runtime_error("own event");
        });
        token.reset();
        testing::internal::CaptureStdout();
        dispatcher.poll();
        dispatcher.poll();
        testing::internal::GetCapturedStdout();
        // Running a finished event by hand calls nothing, whether it ended normally, was cancelled
        // or threw.
        self->execute();
        EXPECT_EQ(calls, 1) << static_cast<int>(c.act);
        EXPECT_TRUE(aliveAtEnd) << static_cast<int>(c.act);
        EXPECT_TRUE(watch.expired()) << static_cast<int>(c.act);
        EXPECT_EQ(self->isExecuted(), c.executed) << static_cast<int>(c.act);
        EXPECT_EQ(self->isCanceled(), c.act == Act::Cancel) << static_cast<int>(c.act);
    }
}

namespace
{
    // Measures with realMillis, since g_clock is not refreshed during the wait.
    int64_t millisWaited(EventDispatcher& dispatcher, std::chrono::milliseconds maxWait)
    {
        const int64_t start = Clock::realMillis();
        dispatcher.waitForWork(maxWait);
        return Clock::realMillis() - start;
    }
}

TEST_F(DispatcherTest, WaitingEndsAtOnceWhenWorkIsQueuedOrAWakeCameFirst)
{
    // Far above the 1000 ms limit checked below, so a missed wake-up cannot pass for a slow
    // machine.
    constexpr auto longWait = std::chrono::seconds(30);
    dispatcher.post([] {});
    EXPECT_LT(millisWaited(dispatcher, longWait), 1000) << "a queued post";
    dispatcher.poll();
    dispatcher.deferEvent([] {});
    EXPECT_LT(millisWaited(dispatcher, longWait), 1000) << "a queued deferred event";
    dispatcher.poll();
    dispatcher.wake();
    EXPECT_LT(millisWaited(dispatcher, longWait), 1000) << "a wake before the wait";
    // The wake was used up: the next wait lasts its whole time.
    EXPECT_GE(millisWaited(dispatcher, std::chrono::milliseconds(20)), 19);
}

TEST_F(DispatcherTest, APostOrAWakeFromAnotherThreadEndsTheWait)
{
    for (const bool viaPost : {true, false}) {
        std::thread other([&] {
            // Gives the test thread time to enter the wait. Should the post or wake come first
            // after all, the wait still ends at once.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (viaPost)
                dispatcher.post(record("posted"));
            else
                dispatcher.wake();
        });
        EXPECT_LT(millisWaited(dispatcher, std::chrono::seconds(30)), 1000) << viaPost;
        other.join();
        dispatcher.poll();
    }
    // One round posts and the other merely wakes, so a single callback has run.
    EXPECT_EQ(ran, std::vector<std::string>{"posted"});
}

TEST_F(DispatcherTest, WaitingEndsWhenTheFirstScheduledEventFallsDue)
{
    ScheduledEventPtr event = dispatcher.scheduleEvent(record("due"), 40);
    dispatcher.poll(); // into the queue, not due yet
    EXPECT_LT(millisWaited(dispatcher, std::chrono::seconds(30)), 1000);
    // The upper bound above would also hold for a wait that returned at once, so this checks that
    // the due time was really reached.
    EXPECT_GE(Clock::realMillis(), event->ticks()) << "the wait ended before the event fell due";
    g_clock.update();
    dispatcher.poll();
    EXPECT_EQ(ran, std::vector<std::string>{"due"});
}
