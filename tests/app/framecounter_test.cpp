#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "app/framecounter.h"
#include "core/clock.h"

namespace {

int64_t microsFor(FrameCounter& counter, int frames)
{
    const int64_t start = Clock::realMicros();
    for (int i = 0; i < frames; ++i)
        counter.update();
    return Clock::realMicros() - start;
}

TEST(FrameCounter, FramesEndOnDeadlinesOnePeriodApart)
{
    // 200 frames a second: 5 ms each. A counter that measured each slot from
    // its own late wake-up, or ended slots early, would run short of this.
    FrameCounter counter(200);
    counter.resetLastFrame();
    EXPECT_GE(microsFor(counter, 40), 40 * 5000 - 100);
}

TEST(FrameCounter, TheTargetReplacesTheCapAndZeroMeansNoWait)
{
    FrameCounter counter(0);
    counter.setMaxFps(1000);
    counter.setTargetFps(100);
    counter.resetLastFrame();
    EXPECT_GE(microsFor(counter, 5), 5 * 10000 - 100);
    counter.resetTargetFps();
    counter.setMaxFps(0);
    // Unlimited: a thousand frames take no sleep at all.
    EXPECT_LT(microsFor(counter, 1000), 5 * 10000);
}

TEST(FrameCounter, AFrameAfterALateOneIsShortenedByHalfAMillisecondAtMost)
{
    FrameCounter counter(100);
    counter.resetLastFrame();
    // Half a period late: within a period, so it is made up, not dropped.
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    counter.update();
    // Making it up at once would end the next frame 5 ms from now.
    EXPECT_GE(microsFor(counter, 1), 10000 - 500 - 100);
}

TEST(FrameCounter, ACounterFarBehindStartsAgainInsteadOfCatchingUp)
{
    FrameCounter counter(100);
    counter.resetLastFrame();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    counter.update(); // six periods late: starts again from now
    // Catching up would run the next frames back to back.
    EXPECT_GE(microsFor(counter, 3), 3 * 10000 - 100);
}

}
