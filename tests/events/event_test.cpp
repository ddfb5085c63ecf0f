#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/clock.h"
#include "events/scheduledevent.h"

namespace
{
    // Counts calls and reports, through use_count, whether the callback
    // still holds what it captured.
    struct Probe
    {
        std::shared_ptr<int> token = std::make_shared<int>(0);
        int calls = 0;
        std::function<void()> callback()
        {
            return [this, token = token] { ++calls; };
        }
        bool released() const { return token.use_count() == 1; }
    };
}

TEST(Event, RunsOnceAndReleasesItsCallback)
{
    Probe probe;
    Event event("Event", probe.callback());
    EXPECT_FALSE(probe.released());
    event.execute();
    event.execute();
    EXPECT_EQ(probe.calls, 1);
    EXPECT_TRUE(event.isExecuted());
    EXPECT_TRUE(probe.released());
    event.cancel();
    EXPECT_TRUE(event.isExecuted());
    EXPECT_TRUE(event.isCanceled());
}

// Names are compared a word at a time: every length up to a few words, with
// a difference at the first, a middle and the last byte.
TEST(Event, HasNameComparesEveryByteOfEveryLength)
{
    for (size_t size = 0; size <= 25; ++size) {
        std::string name;
        for (size_t i = 0; i < size; ++i)
            name += static_cast<char>('a' + i);
        const Event event(name, nullptr);
        EXPECT_TRUE(event.hasName(name)) << size;
        EXPECT_FALSE(event.hasName(name + "z")) << size;
        if (size > 0) {
            EXPECT_FALSE(event.hasName(name.substr(0, size - 1))) << size;
        }
        for (const size_t at : {size_t{0}, size / 2, size - 1}) {
            if (at >= size)
                continue;
            std::string other = name;
            other[at] = 'Z';
            EXPECT_FALSE(event.hasName(other)) << size << " at " << at;
        }
    }
}

TEST(Event, CancelledEventCallsNothing)
{
    Probe probe;
    Event event("Event", probe.callback());
    event.cancel();
    EXPECT_TRUE(probe.released());
    event.execute();
    EXPECT_EQ(probe.calls, 0);
    EXPECT_FALSE(event.isExecuted());
}

TEST(ScheduledEvent, SingleShotUsesUpItsCycle)
{
    g_clock.update();
    Probe probe;
    ScheduledEvent event("ScheduledEvent", probe.callback(), 250, 1);
    EXPECT_EQ(event.ticks(), g_clock.millis() + 250);
    EXPECT_EQ(event.remainingTicks(), 250);

    event.execute();
    EXPECT_EQ(probe.calls, 1);
    EXPECT_TRUE(event.isExecuted());
    EXPECT_FALSE(event.nextCycle());
    EXPECT_TRUE(probe.released());

    // Past its limit: nothing runs, the cycle is still counted.
    event.execute();
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(event.cyclesExecuted(), 2);
}

TEST(ScheduledEvent, ExhaustedCyclesReleaseOnExecute)
{
    Probe probe;
    ScheduledEvent event("ScheduledEvent", probe.callback(), 0, 2);
    event.execute();
    event.execute();
    EXPECT_FALSE(probe.released());
    event.execute();
    EXPECT_EQ(probe.calls, 2);
    EXPECT_EQ(event.cyclesExecuted(), 3);
    EXPECT_TRUE(probe.released());
}

TEST(ScheduledEvent, CycleAdvancesFromItsDueTimeNotItsRunTime)
{
    g_clock.update();
    Probe probe;
    ScheduledEvent event("CycleEvent", probe.callback(), 40, 0);
    const int64_t first = event.ticks();
    for (int i = 0; i < 3; ++i) {
        event.execute();
        ASSERT_TRUE(event.nextCycle());
    }
    EXPECT_EQ(event.ticks(), first + 3 * 40);
    EXPECT_EQ(probe.calls, 3);
    EXPECT_FALSE(probe.released());

    event.cancel();
    EXPECT_FALSE(event.nextCycle());
    EXPECT_TRUE(probe.released());
}

TEST(ScheduledEvent, CancelFromInsideItsOwnCallbackIsSafe)
{
    auto token = std::make_shared<int>(0);
    ScheduledEvent* self = nullptr;
    int calls = 0;
    ScheduledEvent event("CycleEvent", [&, token] {
        ++calls;
        self->cancel();
        // The capture must still be alive here.
        EXPECT_EQ(*token, 0);
    }, 0, 0);
    self = &event;
    event.execute();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(event.isCanceled());
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_FALSE(event.nextCycle());
}

// A script may run the event from inside its own callback and then cancel it
// or ask for the next cycle: the function still running must stay alive
// until the outermost run returns, and is released then.
TEST(ScheduledEvent, NestedRunsKeepTheRunningCallbackAlive)
{
    enum class Then { Cancel, ExhaustCycles };
    for (const Then then : {Then::Cancel, Then::ExhaustCycles}) {
        auto token = std::make_shared<int>(0);
        const std::weak_ptr<int> watch = token;
        ScheduledEvent* self = nullptr;
        int depth = 0;
        bool aliveAtEnd = false;
        ScheduledEvent event("CycleEvent", [&, token] {
            if (depth++ > 0)
                return;
            self->execute();
            if (then == Then::Cancel) {
                self->cancel();
            } else {
                // Cycles used up: these release the callback when not running.
                self->execute();
                EXPECT_FALSE(self->nextCycle());
            }
            aliveAtEnd = !watch.expired();
        }, 0, then == Then::Cancel ? 0 : 1);
        self = &event;
        token.reset();
        event.execute();
        EXPECT_EQ(depth, 2);
        EXPECT_TRUE(aliveAtEnd);
        EXPECT_TRUE(watch.expired());
        EXPECT_FALSE(event.nextCycle());
        event.execute();
        EXPECT_EQ(depth, 2);
    }
}
