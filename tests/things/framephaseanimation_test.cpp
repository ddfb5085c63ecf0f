/*
 * Tests the timing of FramePhaseAnimation by setting the program clock by hand, so no test waits
 * for real time. The helpers start an animator at 1000 ms and read its phase at chosen moments.
 * Reading the phase is what moves an asynchronous animator on, so the order and times of the reads
 * are part of each test.
 */
#include <gtest/gtest.h>

#include "core/clock.h"
#include "core/timer.h"
#include "resources/filestream.h"
#include "things/framephaseanimation.h"

namespace {

// The animator reads the program clock; the tests move it by hand.
void setMillis(int64_t millis)
{
    // The clock counts microseconds.
    g_clock.setMicros(millis * 1000);
}

// The clock is set before the setup and the phase reset, so callers reckon their times from 1000
// ms. The phase count matters only when no durations are given; it then makes that many phases of
// 100 ms.
FramePhaseAnimation animator(int phases, bool async, int loopCount, std::vector<FramePhaseAnimation::Duration> durations = {})
{
    if (durations.empty())
        durations.assign(phases, {100, 100});
    FramePhaseAnimation animation;
    setMillis(1000);
    animation.setup(async, loopCount, 0, 0, durations);
    animation.setPhase(255);
    return animation;
}

// The first read comes one step after the start: from 1000 with a step of 100 it is at 1100. The
// animation is passed by reference because each read advances it.
std::vector<int> phasesEvery(FramePhaseAnimation& animation, int64_t from, int64_t step, int count)
{
    std::vector<int> phases;
    for (int i = 1; i <= count; ++i) {
        setMillis(from + step * i);
        phases.push_back(animation.getPhase());
    }
    return phases;
}

} // namespace

TEST(FramePhaseAnimation, AnAsyncPhaseCountsDownItsRemainingTimeAndCarriesTheOverrun)
{
    FramePhaseAnimation animation = animator(3, true, 0);
    setMillis(1000);
    animation.getPhase();
    setMillis(1050);
    EXPECT_EQ(animation.getPhase(), 0);
    EXPECT_EQ(animation.getRemaining(), 50);
    // 60 ms have passed since the last read but phase 0 had only 50 left. The 10 ms over are taken
    // from phase 1, leaving 100 - 10 = 90.
    setMillis(1110);
    EXPECT_EQ(animation.getPhase(), 1);
    EXPECT_EQ(animation.getRemaining(), 90);
}

TEST(FramePhaseAnimation, LoopsPingPongAndCountedPassesRunTheirPhases)
{
    FramePhaseAnimation counted = animator(3, true, 2);
    // The second pass ends on phase 2 and the animator stays there.
    EXPECT_EQ(phasesEvery(counted, 1000, 100, 7), (std::vector<int>{1, 2, 0, 1, 2, 2, 2}));
    EXPECT_TRUE(counted.isComplete());

    FramePhaseAnimation pingPong = animator(4, true, -1);
    // The direction turns at both ends without showing phase 3 or 0 twice in a row.
    EXPECT_EQ(phasesEvery(pingPong, 1000, 100, 7), (std::vector<int>{1, 2, 3, 2, 1, 0, 1}));
}

TEST(FramePhaseAnimation, TotalDurationAndPhaseAtATimer)
{
    FramePhaseAnimation once = animator(3, true, -1, {{100, 100}, {200, 200}, {300, 300}});
    // A count of -1 adds up a single pass, while 3 gives 3 * 600 = 1800.
    EXPECT_EQ(once.getTotalDuration(), 600);
    FramePhaseAnimation thrice = animator(3, true, 3, {{100, 100}, {200, 200}, {300, 300}});
    EXPECT_EQ(thrice.getTotalDuration(), 1800);

    FramePhaseAnimation two = animator(2, true, 0);
    setMillis(5000);
    Timer timer;
    // The factor 2 halves each phase to 50 ms, so 40 is still phase 0 and 60 is phase 1. At 120
    // the pass of 100 ms is over; this case must come last because it restarts the timer.
    const std::pair<int64_t, int> cases[] = {{40, 0}, {60, 1}, {120, 1}};
    for (const auto& [elapsed, phase] : cases) {
        setMillis(5000 + elapsed);
        EXPECT_EQ(two.getPhaseAt(timer, 2.0f), phase) << elapsed;
    }
    EXPECT_EQ(timer.ticksElapsed(), 0) << "the pass that ran past the end restarts the timer";
}

TEST(FramePhaseAnimation, SetPhaseToTheFirstTakesItsDuration)
{
    FramePhaseAnimation animation = animator(3, true, 0, {{70, 70}, {100, 100}, {100, 100}});
    animation.setPhase(2);
    ASSERT_EQ(animation.getPhase(), 2);
    // 255 asks for the start. The remaining 70 can only be the first phase's duration, as the
    // others last 100.
    animation.setPhase(255);
    EXPECT_EQ(animation.getPhase(), 0);
    EXPECT_EQ(animation.getRemaining(), 70);
}

TEST(FramePhaseAnimation, ASynchronousAnimatorFollowsTheClock)
{
    FramePhaseAnimation animation = animator(3, false, 0);
    // 100 ms a phase: 1250 mod 300 = 50 lies in phase 0's window.
    setMillis(1250);
    // The requested phase has no effect on a synchronous animator.
    animation.setPhase(2);
    EXPECT_EQ(animation.getPhase(), 0);
    EXPECT_EQ(animation.getRemaining(), 50);
}

TEST(FramePhaseAnimation, CatalogueDurationsOfZeroTakeTheFirstRealOnes)
{
    FramePhaseAnimation animation;
    animation.setup(true, 0, 0, 0, {{0, 0}, {40, 60}, {0, 0}});
    ASSERT_EQ(animation.getDurations().size(), 3u);
    EXPECT_EQ(animation.getDurations()[0].min, 40);
    EXPECT_EQ(animation.getDurations()[2].max, 60);

    FramePhaseAnimation none;
    none.setup(true, 0, 0, 0, {{0, 0}, {0, 0}});
    // With no real duration to borrow, each phase gets a minimum of 1 instead of 0.
    EXPECT_EQ(none.getDurations()[1].min, 1);
}
