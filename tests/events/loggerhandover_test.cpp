/*
 * Checks which thread and which moment a log message is written at, and when the callback gets it.
 * The callback runs from a dispatcher poll, and messages logged off the logic thread are written
 * by such a poll too, so the tests capture standard output once before polling and once around it.
 * Both globals are shared by the process, so the fixture puts the logger's settings back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/logger.h"
#include "core/threadids.h"
#include "events/eventdispatcher.h"
#include "stdext/thread.h"

namespace
{
    // The logger with its hand-over to the logic thread through g_dispatcher.
    struct LoggerTest : testing::Test
    {
        LoggerTest() { g_dispatcher.init(); }
        ~LoggerTest() override
        {
            // The callback may hold references to the test's locals, gone by now, so it is removed
            // before the poll below runs what is still queued.
            g_logger.setOnLog(nullptr);
            g_logger.setLevel(Fw::LogDebug);
            g_logger.setLogicThreadId(-1);
            g_dispatcher.poll();
        }
    };

TEST_F(LoggerTest, CallbackRunsAtALaterPollAndNeverSeesItsOwnMessages)
{
    std::vector<std::string> received;
    g_logger.setOnLog([&](Fw::LogLevel, const std::string& text, int64_t) {
        received.push_back(text);
        // What the callback logs itself must not come back to it.
        g_logger.error("callback failed");
    });
    testing::internal::CaptureStdout();
    g_logger.info("first");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "first\n");
    EXPECT_TRUE(received.empty());

    testing::internal::CaptureStdout();
    // A message fed back to the callback would take a further poll to show, hence three: one error
    // line and one received entry prove there is no loop.
    g_dispatcher.poll();
    g_dispatcher.poll();
    g_dispatcher.poll();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: callback failed\n");
    EXPECT_EQ(received, std::vector<std::string>{"first"});
}

TEST_F(LoggerTest, OtherThreadsHandTheirMessagesToTheLogicThread)
{
    g_logger.setLogicThreadId(static_cast<int16_t>(stdext::getThreadId()));
    testing::internal::CaptureStdout();
    // The join puts all three worker messages before the info line, yet only the info line is in
    // the first capture.
    std::thread([] {
        g_logger.warning("from a worker");
        g_logger.traceWarning("traced");
        g_logger.traceDebug("posted but dropped");
    }).join();
    g_logger.info("on the logic thread");
    const std::string before = testing::internal::GetCapturedStdout();
    EXPECT_EQ(before, "on the logic thread\n");

    testing::internal::CaptureStdout();
    g_dispatcher.poll();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "WARNING: from a worker\nWARNING: traced\nat:\n\t[C++]: Logger::traceWarning\n");
}

TEST_F(LoggerTest, ALogicThreadWithAHighIdStillReceivesTheMessages)
{
    std::string direct, polled;
    runOnHighIdThread([&] {
        g_logger.setLogicThreadId(static_cast<int16_t>(stdext::getThreadId()));
        testing::internal::CaptureStdout();
        std::thread([] { g_logger.warning("handed over"); }).join();
        direct = testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        g_dispatcher.poll();
        polled = testing::internal::GetCapturedStdout();
        // Cleared while this thread still runs, so its id does not stay behind as the logic
        // thread.
        g_logger.setLogicThreadId(-1);
    });
    EXPECT_EQ(direct, "");
    EXPECT_EQ(polled, "WARNING: handed over\n");
}

}
