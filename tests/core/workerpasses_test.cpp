/*
 * Checks runInPasses, which splits each pass into pieces that the calling thread and a number of
 * pool helpers take, and runs a step between passes. A pass begins only when the pieces of the one
 * before have ended and its step has run. Latches force threads to overlap or keep helpers away,
 * so the tests do not depend on lucky scheduling. The other tests cover the timings, a pool that
 * is busy, and exceptions from a piece or a step.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "common/waitfor.h"
#include "core/workerpasses.h"
#include "core/workerpool.h"

TEST(WorkerPasses, EveryPassEndsAndIsFollowedUpBeforeTheNextBegins)
{
    WorkerPool pool(4);
    constexpr unsigned Pieces = 64;
    constexpr unsigned Passes = 3;
    std::vector<std::atomic<unsigned>> done(Passes);
    std::vector<std::atomic<unsigned>> doneWhenAfterPassRan(Passes);
    std::atomic<unsigned> afterPasses{0};
    std::atomic<unsigned> outOfOrder{0};
    std::vector<std::atomic<unsigned>> timesRun(Pieces * Passes);
    runInPasses(
        pool, 4, Pieces, Passes,
        [&](unsigned pass, unsigned piece) {
            // A piece of pass 1 must see all 64 pieces of pass 0 done and one step run. Failures
            // are counted, since several threads get here at once.
            if (pass > 0 && (done[pass - 1].load() != Pieces || afterPasses.load() < pass))
                ++outOfOrder;
            // Long enough for the helpers to take their share.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            // One slot for each piece of each pass, so a piece that is skipped or run twice shows:
            // pass 2, piece 5 is slot 133.
            ++timesRun[pass * Pieces + piece];
            ++done[pass];
        },
        [&](unsigned pass) {
            doneWhenAfterPassRan[pass] = done[pass].load();
            ++afterPasses;
        });
    EXPECT_EQ(outOfOrder.load(), 0u);
    for (unsigned pass = 0; pass < Passes; ++pass)
        EXPECT_EQ(done[pass].load(), Pieces) << pass;
    for (const auto& times : timesRun)
        EXPECT_EQ(times.load(), 1u);
    // Not after the last pass.
    EXPECT_EQ(afterPasses.load(), Passes - 1);
    // The step after a pass saw all its pieces finished. The last pass has no step, so its entry
    // is not checked.
    EXPECT_EQ(doneWhenAfterPassRan[0].load(), Pieces);
    EXPECT_EQ(doneWhenAfterPassRan[1].load(), Pieces);
}

TEST(WorkerPasses, EveryHelperTakesAPieceAtOnce)
{
    WorkerPool pool(4);
    // Five pieces that each wait for the other four: the caller and all
    // four helpers must be in them together.
    std::latch meet(5);
    std::atomic<unsigned> met{0};
    runInPasses(
        pool, 4, 5, 1,
        [&](unsigned, unsigned) {
            // Counting down and then polling, instead of blocking on the latch, lets a missing
            // helper show as a low count rather than a hang.
            meet.count_down();
            met += waitFor([&] { return meet.try_wait(); });
        },
        [](unsigned) {});
    EXPECT_EQ(met.load(), 5u);
}

TEST(WorkerPasses, AThreadTakesThePieceItTookBeforeInEveryPassAndRun)
{
    WorkerPool pool(4);
    constexpr unsigned Pieces = 5;
    constexpr unsigned Passes = 2;
    constexpr unsigned Runs = 2;
    // Each piece waits until all five threads are in one: no thread can
    // take a second piece of a pass, so each picks the one it wants.
    std::vector<std::unique_ptr<std::latch>> meet;
    // A latch cannot be used again, so each pass of each run has its own: four in all.
    for (unsigned i = 0; i < Runs * Passes; ++i)
        meet.push_back(std::make_unique<std::latch>(Pieces));
    std::vector<std::thread::id> ranBy(Runs * Passes * Pieces);
    for (unsigned run = 0; run < Runs; ++run) {
        runInPasses(
            pool, 4, Pieces, Passes,
            [&](unsigned pass, unsigned piece) {
                // Each piece writes a slot of its own, so no lock is needed. Run 1, pass 0, piece
                // 3 goes to (1 * 2 + 0) * 5 + 3 = 13.
                ranBy[(run * Passes + pass) * Pieces + piece] = std::this_thread::get_id();
                std::latch& all = *meet[run * Passes + pass];
                all.count_down();
                EXPECT_TRUE(waitFor([&] { return all.try_wait(); }));
            },
            [](unsigned) {});
    }
    for (unsigned piece = 0; piece < Pieces; ++piece) {
        // Passes are numbered across both runs and compared with the very first one, so 3 is pass
        // 1 of run 1.
        for (unsigned later = 1; later < Runs * Passes; ++later)
            EXPECT_EQ(ranBy[later * Pieces + piece], ranBy[piece])
                << "piece " << piece << ", pass " << later % Passes << " of run " << later / Passes;
    }
}

TEST(WorkerPasses, TimingsHoldWhenEachPassEnded)
{
    WorkerPool pool(3);
    for (const unsigned helpers : {0u, 3u}) {
        PassTimings timings;
        // Starts with the wrong size and impossible values, so the run has to replace what an
        // earlier use left behind.
        timings.passEnded.assign(7, std::chrono::nanoseconds(-1));
        runInPasses(
            pool, helpers, 6, 3, [](unsigned, unsigned) { std::this_thread::sleep_for(std::chrono::microseconds(300)); },
            [](unsigned) {}, &timings);
        // Alone, the caller needs 6 * 300 = 1800 us for a pass. With three helpers, four threads
        // share six pieces, so at least one thread takes two, which makes 600 us.
        ASSERT_EQ(timings.passEnded.size(), 3u) << helpers;
        // Two pieces of 300 us a thread at least before the first ends.
        EXPECT_GE(timings.passEnded[0], std::chrono::microseconds(helpers ? 600 : 1800)) << helpers;
        EXPECT_LE(timings.passEnded[0], timings.passEnded[1]) << helpers;
        EXPECT_LE(timings.passEnded[1], timings.passEnded[2]) << helpers;
        ASSERT_EQ(timings.longestPiece.size(), 3u) << helpers;
        // passEnded counts from the start of the run, so the length of a later pass is the
        // difference from the one before. No piece can take longer than its pass.
        for (unsigned pass = 0; pass < 3; ++pass) {
            EXPECT_GE(timings.longestPiece[pass], std::chrono::microseconds(300)) << helpers << " " << pass;
            EXPECT_LE(timings.longestPiece[pass],
                      timings.passEnded[pass] - (pass ? timings.passEnded[pass - 1] : std::chrono::nanoseconds(0)))
                << helpers << " " << pass;
        }
        if (helpers == 0) {
            EXPECT_EQ(timings.lastHelperJoined.count(), 0);
        }
    }
}

TEST(WorkerPasses, TheCallerFinishesAloneWhileThePoolIsBusyAndLateHelpersFindNothing)
{
    WorkerPool pool(2);
    std::latch release(1);
    // Both pool threads are held at the latch, so the helpers of the run below stay queued until
    // it is released.
    for (int i = 0; i < 2; ++i)
        pool.detach([&release] { release.wait(); });
    const auto caller = std::this_thread::get_id();
    unsigned runByOthers = 0;
    unsigned pieces = 0;
    {
        // Destroyed before the helpers start: they must not call it.
        const std::function<void(unsigned, unsigned)> work = [&](unsigned, unsigned) {
            // Plain counters will do, because only the caller is expected to run pieces here.
            ++pieces;
            runByOthers += std::this_thread::get_id() != caller;
        };
        runInPasses(pool, 2, 8, 2, work, [](unsigned) {});
    }
    EXPECT_EQ(pieces, 16u);
    EXPECT_EQ(runByOthers, 0u);
    release.count_down();
    // Waits until the queued helpers have started and ended, so the second check of 16, from 8
    // pieces in 2 passes, covers them too.
    pool.join();
    EXPECT_EQ(pieces, 16u);
}

TEST(WorkerPasses, AThrowStopsTheRunAndIsRethrown)
{
    WorkerPool pool(3);
    const struct
    {
        const char* name;
        bool inPiece;
        unsigned helpers;
    } cases[] = {
        {"in a piece", true, 3},
        {"after a pass", false, 3},
        {"in a piece, alone", true, 0},
        {"after a pass, alone", false, 0},
    };
    // All cases use the same pool, so a run that threw must leave it fit for the next.
    for (const auto& c : cases) {
        // Counts pieces begun in the second pass. It must stay zero, whether a piece of the first
        // pass threw or the step after it.
        std::atomic<unsigned> secondPass{0};
        const auto run = [&] {
            runInPasses(
                pool, c.helpers, 16, 2,
                [&](unsigned pass, unsigned piece) {
                    if (pass == 1)
                        ++secondPass;
                    else if (c.inPiece && piece == 5)
                        throw std::runtime_error("piece failed");
                },
                [&](unsigned) {
                    if (!c.inPiece)
                        throw std::runtime_error("step failed");
                });
        };
        EXPECT_THROW(run(), std::runtime_error) << c.name;
        EXPECT_EQ(secondPass.load(), 0u) << c.name;
    }
}
