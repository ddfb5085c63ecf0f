// Work handed to the logic thread's connection poll from other threads.

#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "common/logcapture.h"
#include "net/connection.h"
#include "net/pollhandoff.h"

namespace {

struct Ran
{
    int index;
    std::thread::id thread;
};

TEST(PollHandoffTest, WorkHandedByAnotherThreadRunsAtThePollsInTheOrderHanded)
{
    constexpr int Count = 20000;
    // No lock guards this: the tasks that write it should run only inside poll() on this thread,
    // which the thread ids below confirm.
    std::vector<Ran> ran;
    std::thread early([&] {
        for (int i = 0; i < 3; ++i)
            pollhandoff::hand([&ran, i] { ran.push_back({i, std::this_thread::get_id()}); });
    });
    early.join();
    EXPECT_TRUE(ran.empty()) << "nothing runs before a poll";

    // The rest is handed while the polls take what came so far.
    std::atomic<bool> done{false};
    std::thread hander([&] {
        for (int i = 3; i < Count; ++i)
            pollhandoff::hand([&ran, i] { ran.push_back({i, std::this_thread::get_id()}); });
        done = true;
    });
    while (!done)
        Connection::poll();
    hander.join();
    // The last tasks may be handed after the loop's final poll took its share, just before done
    // turns true; this poll runs them.
    Connection::poll();

    ASSERT_EQ(ran.size(), size_t(Count));
    for (int i = 0; i < Count; ++i) {
        ASSERT_EQ(ran[i].index, i);
        ASSERT_EQ(ran[i].thread, std::this_thread::get_id());
    }
}

TEST(PollHandoffTest, WorkHandedWhileThePollRunsHandlersRunsAtOnce)
{
    std::vector<int> order;
    // Posted before anything is handed, yet its 1 and 2 are expected behind 3, 4 and 7.
    asio::post(Connection::getService(), [&order] {
        pollhandoff::hand([&order] { order.push_back(1); });
        order.push_back(2);
    });
    std::thread([&order] {
        pollhandoff::hand([&order] {
            // Handed from inside a running task, so it runs before hand returns: 3 lands ahead of
            // 4.
            pollhandoff::hand([&order] { order.push_back(3); });
            order.push_back(4);
        });
        // One that polls again, which runs the rest, and hands work after
        // that poll.
        pollhandoff::hand([&order] {
            // This inner poll runs the task that pushes 7, then the posted handler, so 7, 1, 2
            // precede 5. The outer poll is still running afterwards, so the next hand runs at once
            // and 5 precedes 6.
            Connection::poll();
            pollhandoff::hand([&order] { order.push_back(5); });
            order.push_back(6);
        });
        pollhandoff::hand([&order] { order.push_back(7); });
    }).join();
    Connection::poll();
    EXPECT_EQ(order, (std::vector<int>{3, 4, 7, 1, 2, 5, 6})) << "handed work first, then the handlers";
}

TEST(PollHandoffTest, AThrowingTaskLeavesTheRestToRunAndClearDropsWhatWaits)
{
    std::vector<int> ran;
    std::thread([&ran] {
        pollhandoff::hand([] { throw std::runtime_error("handed task broke"); });
        pollhandoff::hand([&ran] { ran.push_back(1); });
    }).join();
    LogCapture log;
    EXPECT_NO_THROW(Connection::poll());
    EXPECT_EQ(ran, std::vector<int>{1});
    EXPECT_NE(log.text().find("connection handler failed: handed task broke"), std::string::npos) << log.text();

    // Joined before clear, so the task is already waiting when it is dropped and the poll has
    // nothing to add.
    std::thread([&ran] { pollhandoff::hand([&ran] { ran.push_back(2); }); }).join();
    pollhandoff::clear();
    Connection::poll();
    EXPECT_EQ(ran, std::vector<int>{1});
}

} // namespace
