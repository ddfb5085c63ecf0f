/*
 * Checks that the clock keeps the time of its last update, and that Timer and MicroStamp count
 * from a start that restart() can move into the past. The timer tests update g_clock once at the
 * start and then expect exact tick counts.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "core/clock.h"
#include "core/timer.h"

TEST(Clock, UpdateCachesRealTime)
{
    const int64_t before = Clock::realMillis();
    g_clock.update();
    const int64_t cached = g_clock.millis();
    const int64_t after = Clock::realMillis();
    // Real time read on either side of the update must enclose the cached value.
    EXPECT_LE(before, cached);
    EXPECT_LE(cached, after);
    EXPECT_EQ(g_clock.millis(), g_clock.micros() / 1000);
    EXPECT_FLOAT_EQ(g_clock.seconds(), static_cast<float>(g_clock.micros()) / 1000000.0f);
    // The cached value holds still between updates.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    EXPECT_EQ(g_clock.millis(), cached);
    EXPECT_GT(Clock::realMillis(), cached);
}

TEST(Clock, FreshClockReadsZero)
{
    Clock clock;
    EXPECT_EQ(clock.micros(), 0);
    EXPECT_EQ(clock.millis(), 0);
    EXPECT_EQ(clock.seconds(), 0.0f);
}

TEST(Timer, RestartShiftAndStopFlag)
{
    g_clock.update();
    Timer timer;
    timer.restart(500);
    EXPECT_EQ(timer.ticksElapsed(), 500);
    timer.stop();
    EXPECT_FALSE(timer.running());
    EXPECT_EQ(timer.ticksElapsed(), 500); // the flag does not freeze the count
}

TEST(Timer, PeriodicFiresAtThePeriodAndRestarts)
{
    g_clock.update();
    Timer timer;
    timer.restart(1999);
    // One tick short of the period neither fires nor changes the count; at 2000 it fires and the
    // count returns to zero.
    EXPECT_FALSE(timer.periodic(2000));
    EXPECT_EQ(timer.ticksElapsed(), 1999);
    timer.restart(2000);
    EXPECT_TRUE(timer.periodic(2000));
    EXPECT_EQ(timer.ticksElapsed(), 0);
}

TEST(MicroStamp, ElapsedMillisTruncates)
{
    MicroStamp stamp;
    stamp.restart(1999);
    // 1999 microseconds hold one whole millisecond. Lower bounds are used, as more time may have
    // passed since restart().
    EXPECT_GE(stamp.elapsedMillis(), 1);
    EXPECT_GE(stamp.elapsedMicros(), 1999);
}
