/*
 * Checks that a thread keeps its id, that ids differ between threads, and that they are handed out
 * on first request in rising order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <thread>
#include <vector>

#include "stdext/thread.h"

TEST(ThreadId, StableWithinThreadAndDistinctAcrossThreads)
{
    const uint16_t mine = stdext::getThreadId();
    EXPECT_EQ(mine, stdext::getThreadId());
    EXPECT_NE(mine, stdext::InvalidThreadId);

    constexpr int count = 16;
    std::vector<uint16_t> ids(count);
    std::vector<std::thread> threads;
    // The vector already has its full size, so no element moves while the threads write, each to
    // its own slot.
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&ids, i] { ids[i] = stdext::getThreadId(); });
    for (auto& thread : threads)
        thread.join();

    std::set<uint16_t> distinct(ids.begin(), ids.end());
    distinct.insert(mine);
    EXPECT_EQ(distinct.size(), static_cast<size_t>(count + 1));
}

TEST(ThreadId, HandedOutInOrderOfFirstRequest)
{
    const uint16_t before = stdext::getThreadId();
    // A thread that never asks consumes no id.
    std::thread([] {}).join();
    uint16_t first = 0, second = 0;
    // Joining before the next thread starts fixes the order of the two requests.
    std::thread([&] { first = stdext::getThreadId(); }).join();
    std::thread([&] { second = stdext::getThreadId(); }).join();
    EXPECT_GT(first, before);
    // The cast brings the int sum back to 16 bits.
    EXPECT_EQ(second, static_cast<uint16_t>(first + 1));
}
