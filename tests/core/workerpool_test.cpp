#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <latch>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "common/waitfor.h"
#include "core/logger.h"
#include "core/workerpool.h"

TEST(WorkerPool, ThreadCountIsHardwareThreadsMinusOneWithinTwoAndTwelve)
{
    struct Case
    {
        unsigned hardware, expected;
    } cases[] = {{0, 2}, {1, 2}, {3, 2}, {4, 3}, {8, 7}, {13, 12}, {16, 12}, {129, 12}, {256, 12}};
    for (const Case& c : cases)
        EXPECT_EQ(WorkerPool::threadCountFor(c.hardware), c.expected) << c.hardware;
    EXPECT_EQ(g_workerPool.getThreadCount(), WorkerPool::defaultThreadCount());
}

TEST(WorkerPool, SubmittedTasksReturnTheirResultOrException)
{
    WorkerPool pool(2);
    std::future<int> answer = pool.submit([] { return 6 * 7; });
    std::future<void> failure = pool.submit([] { throw std::runtime_error("task failed"); });
    auto moveOnly = std::make_unique<int>(5);
    std::future<int> owned = pool.submit([p = std::move(moveOnly)] { return *p; });
    EXPECT_EQ(answer.get(), 42);
    EXPECT_THROW(failure.get(), std::runtime_error);
    EXPECT_EQ(owned.get(), 5);
}

TEST(WorkerPool, TasksRunInParallel)
{
    WorkerPool pool(2);
    // Each task waits for the other: only two threads at once let both finish.
    std::latch both(2);
    auto meet = [&] {
        both.arrive_and_wait();
        return true;
    };
    auto first = pool.submit(meet);
    auto second = pool.submit(meet);
    ASSERT_EQ(first.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(second.get());
}

TEST(WorkerPool, DetachedTasksRunAndAThrowIsLogged)
{
    WorkerPool pool(2);
    std::promise<void> done;
    testing::internal::CaptureStdout();
    pool.detach([] { throw std::runtime_error("detached failure"); });
    pool.detach([&done, p = std::make_unique<int>(1)] { done.set_value(); });
    done.get_future().wait();
    pool.join();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: Worker task failed: detached failure\n");
}

TEST(WorkerPool, DetachedCopiesRunTogetherOnEveryThread)
{
    WorkerPool pool(4);
    // Each copy waits for the others: a thread left asleep leaves them
    // waiting out the limit.
    std::latch meet(4);
    std::atomic<unsigned> met{0};
    std::atomic<unsigned> ended{0};
    pool.detachCopies(4, [&] {
        meet.count_down();
        met += waitFor([&] { return meet.try_wait(); });
        ++ended;
    });
    ASSERT_TRUE(waitFor([&] { return ended.load() == 4; }, std::chrono::seconds(60)));
    EXPECT_EQ(met.load(), 4u);
}

TEST(WorkerPool, JoinRunsWhatTasksQueueThenTakesNoMore)
{
    WorkerPool pool(2);
    std::atomic<unsigned> ran{0};
    pool.detach([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pool.detach([&] { ++ran; });
        ++ran;
    });
    pool.join();
    EXPECT_EQ(ran.load(), 2u);
    // Not queued for good: the future says so at once.
    std::future<int> late = pool.submit([] { return 1; });
    EXPECT_THROW(late.get(), std::future_error);
}

TEST(WorkerPool, FatalOnAWorkerEndsTheProcessWithoutHanging)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("CI", "1", 1);
            // A long task keeps another worker busy while the process exits.
            g_workerPool.detach([] { std::this_thread::sleep_for(std::chrono::hours(1)); });
            g_workerPool.submit([] { g_logger.fatal("worker gave up"); }).wait();
        },
        testing::ExitedWithCode(255), "FATAL ERROR: worker gave up");
}

namespace
{
    size_t countThreads()
    {
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
            ++count;
        return count;
    }

    // A joined thread may stay listed for a moment after its join returns
    // (the kernel wakes the joiner before it reaps the task): wait for the
    // count to reach what is expected, and give whatever it settled at.
    size_t threadsOnceSettledAt(size_t expected)
    {
        size_t count = countThreads();
        for (int i = 0; i < 500 && count != expected; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            count = countThreads();
        }
        return count;
    }
}

TEST(WorkerPool, ThreadsStartWithTheFirstTaskAndNeverAfterJoin)
{
    const size_t before = countThreads();
    WorkerPool idle(4);
    EXPECT_EQ(countThreads(), before);
    EXPECT_EQ(idle.getThreadCount(), 4u);
    // Joined before any work: it never starts, and later work is dropped.
    idle.join();
    EXPECT_EQ(countThreads(), before);
    EXPECT_THROW(idle.submit([] { return 1; }).get(), std::future_error);
    EXPECT_EQ(countThreads(), before);

    WorkerPool used(3);
    EXPECT_EQ(used.submit([] { return 2; }).get(), 2);
    EXPECT_EQ(countThreads(), before + 3);
    used.join();
    EXPECT_EQ(threadsOnceSettledAt(before), before);
}

TEST(WorkerPool, ATaskPostedWhileAnotherThreadJoinsRunsOrBreaksItsFutureAtOnce)
{
    // A poster keeps handing work over while the pool's owner joins: a task
    // that lands after the threads saw the queue empty, but before the pool
    // counts as joined, must not wait in a queue no thread runs.
    for (int round = 0; round < 100; ++round) {
        WorkerPool pool(1);
        ASSERT_EQ(pool.submit([] { return 0; }).get(), 0);
        std::vector<std::future<int>> futures;
        futures.reserve(5000);
        std::atomic<bool> joined{false};
        std::latch ready(2);
        std::thread poster([&] {
            ready.arrive_and_wait();
            for (int i = 0; futures.size() < futures.capacity(); ++i) {
                const bool last = joined.load();
                futures.push_back(pool.submit([i] { return i; }));
                if (last)
                    break;
                // Slower than the thread that runs them, so the queue runs empty.
                std::this_thread::yield();
            }
        });
        ready.arrive_and_wait();
        pool.join();
        joined = true;
        poster.join();
        size_t hanging = 0;
        for (std::future<int>& future : futures) {
            if (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                ++hanging;
        }
        ASSERT_EQ(hanging, 0u) << "round " << round << " of " << futures.size() << " tasks";
    }
}
