/*
 * Drives the global g_logger and compares captured standard output, log files and callback data
 * with the exact text expected. The tests share that one logger, so the LoggerTest fixture puts
 * its callback, level and logic thread id back after each test. A fatal message ends the process,
 * so two of the LoggerFatal tests log theirs in a child process through EXPECT_EXIT; the third
 * stays in this process because its message is dropped.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/files.h"
#include "common/tempdir.h"
#include "core/logger.h"
#include "core/threadids.h"
#include "stdext/thread.h"

namespace
{
    struct LoggerTest : testing::Test
    {
        // Runs after failed tests too. The callbacks capture a test's local vector by reference,
        // so one left in place would write to a destroyed object at a later message.
        ~LoggerTest() override
        {
            g_logger.setOnLog(nullptr);
            g_logger.setLevel(Fw::LogDebug);
            g_logger.setLogicThreadId(-1);
        }
    };

    struct Received
    {
        Fw::LogLevel level;
        std::string text;
        int64_t time;
    };
}

TEST_F(LoggerTest, WritesLevelsWithTheirPrefixesAboveTheThreshold)
{
    // Each row sets a threshold and logs one message. A level equal to the threshold is written,
    // as the warning row shows, and one below it is not. The first two rows expect nothing even
    // with the threshold at LogFine: fine and debug messages leave no output here.
    struct Case
    {
        Fw::LogLevel threshold;
        Fw::LogLevel level;
        const char* expected;
    } cases[] = {
        {Fw::LogFine, Fw::LogFine, ""},
        {Fw::LogFine, Fw::LogDebug, ""},
        {Fw::LogDebug, Fw::LogInfo, "hello\n"},
        {Fw::LogDebug, Fw::LogWarning, "WARNING: hello\n"},
        {Fw::LogDebug, Fw::LogError, "ERROR: hello\n"},
        {Fw::LogWarning, Fw::LogInfo, ""},
        {Fw::LogWarning, Fw::LogWarning, "WARNING: hello\n"},
        {Fw::LogFatal, Fw::LogError, ""},
        {Fw::LogDebug, static_cast<Fw::LogLevel>(7), "hello\n"}, // unknown levels get no prefix and do not end the program
    };
    for (const Case& c : cases) {
        g_logger.setLevel(c.threshold);
        testing::internal::CaptureStdout();
        g_logger.log(c.level, "hello");
        // The two numbers name the failing row, since the loop gives every row the same source
        // line.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected) << int(c.threshold) << " " << int(c.level);
    }
}

// Placeholders are filled only when arguments follow the text: the warning without arguments keeps
// its braces as they are. The debug call must add nothing to the output.
TEST_F(LoggerTest, FormattingFormsUseFmtPlaceholders)
{
    testing::internal::CaptureStdout();
    g_logger.info("{} + {} = {}", 1, 2, 3);
    g_logger.warning("plain {} text without arguments");
    g_logger.error(std::string("from a string"));
    g_logger.debug("dropped {}", 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "1 + 2 = 3\nWARNING: plain {} text without arguments\nERROR: from a string\n");
}

TEST_F(LoggerTest, LogFuncAppendsTheLocation)
{
    // The location is the qualified function name alone: return type, calling convention and
    // parameter list are cut away, and a bare name passes unchanged.
    struct Case
    {
        const char* signature;
        const char* location;
    } cases[] = {
        {"int main()", "main"},
        {"void __cdecl Game::Protocol::parse(int, const char*)", "Game::Protocol::parse"},
        {"Logger::traceError", "Logger::traceError"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        g_logger.logFunc(Fw::LogWarning, "message", c.signature);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("WARNING: message\nat:\n\t[C++]: ") + c.location + "\n");
    }
    // The trace forms give their own name as the location, not that of the calling test.
    testing::internal::CaptureStdout();
    g_logger.traceError("bad {}", 7);
    g_logger.traceDebug("never written");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: bad 7\nat:\n\t[C++]: Logger::traceError\n");
}

TEST_F(LoggerTest, KeepsExactlyTheLastThousandMessages)
{
    std::vector<Received> replayed;
    testing::internal::CaptureStdout();
    // Logs 1001 messages, numbered 0 to 1000, so a history of 1000 has lost "history 0" and begins
    // at 1. Whatever earlier tests logged is pushed out as well.
    for (int i = 0; i <= 1000; ++i)
        g_logger.warning("history {}", i);
    testing::internal::GetCapturedStdout();
    // Set only after the logging, so the vector receives nothing but the replay. The stored text
    // includes the level's prefix.
    g_logger.setOnLog([&](Fw::LogLevel level, const std::string& text, int64_t time) { replayed.push_back({level, text, time}); });
    g_logger.fireOldMessages();
    ASSERT_EQ(replayed.size(), 1000u);
    EXPECT_EQ(replayed.front().text, "WARNING: history 1");
    EXPECT_EQ(replayed.back().text, "WARNING: history 1000");
    EXPECT_EQ(replayed.back().level, Fw::LogWarning);
    // The time is in whole seconds since the epoch; the tolerance allows for a slow run.
    EXPECT_NEAR(double(replayed.back().time), double(std::time(nullptr)), 5.0);
}

TEST_F(LoggerTest, WithoutALogicThreadPosterOtherThreadsWriteTheirOwnLines)
{
    // Nothing is lost and the log callback is not called: no thread would run it.
    std::vector<std::string> received;
    g_logger.setOnLog([&](Fw::LogLevel, const std::string& text, int64_t) { received.push_back(text); });
    // Makes the calling thread the logic thread, so that the worker started below counts as
    // another one. Joining it before the capture is read makes sure both of its messages are in.
    g_logger.setLogicThreadId(static_cast<int16_t>(stdext::getThreadId()));
    testing::internal::CaptureStdout();
    std::thread([] {
        g_logger.warning("from a worker");
        g_logger.traceWarning("traced");
    }).join();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "WARNING: from a worker\nWARNING: traced\nat:\n\t[C++]: Logger::traceWarning\n");
    EXPECT_TRUE(received.empty());
}

TEST_F(LoggerTest, LogFileGetsEveryLineAndASecondFileReplacesTheFirst)
{
    const TempDir dir("kvn-logger");
    const auto first = dir.path() / "first.log", second = dir.path() / "second.log";
    testing::internal::CaptureStdout();
    g_logger.setLogFile(first.string());
    g_logger.info("one");
    g_logger.setLogFile(second.string());
    g_logger.warning("two");
    // The folder "missing" does not exist, so this open fails. The error goes to standard output,
    // and the exact contents expected below show that neither that line nor "three" reaches the
    // second file.
    g_logger.setLogFile((dir.path() / "missing" / "third.log").string());
    g_logger.info("three");
    // The system would stop reading the name at the NUL and append to "first.log".
    g_logger.setLogFile(first.string() + std::string("\0.txt", 5));
    g_logger.info("four");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(readFile(first), "one\n");
    EXPECT_EQ(readFile(second), "WARNING: two\n");
    EXPECT_NE(out.find("ERROR: Unable to save log to '" + (dir.path() / "missing" / "third.log").string() + "'\n"), std::string::npos);
    // The NUL in the rejected name is reported as a visible backslash and zero.
    EXPECT_NE(out.find("ERROR: Unable to save log to '" + first.string() + "\\0.txt'\n"), std::string::npos) << out;
}

TEST_F(LoggerTest, LogFileIsAppendedTo)
{
    const TempDir dir("kvn-logger");
    const auto file = dir.path() / "append.log";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // logger opens the file.
    std::ofstream(file) << "earlier\n";
    testing::internal::CaptureStdout();
    g_logger.setLogFile(file.string());
    g_logger.info("later");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(readFile(file), "earlier\nlater\n");
}

TEST(LoggerFatal, EndsTheProcessWithCodeMinusOneWithoutBlocking)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child re-runs this test from the top, so the path must not depend
    // on the process.
    const auto file = std::filesystem::current_path() / "logger-fatal-test.log";
    // Log files are appended to, so a leftover from an earlier run would spoil the exact
    // comparison. The child passes this line too, before it writes.
    std::filesystem::remove(file);
    // An exit code of -1 reaches the parent as its low eight bits, 255. With CI set the box
    // handler must not be called: its abort would end the child by a signal instead of an exit
    // code. The environment and log file change only in the child.
    EXPECT_EXIT(
        {
            ::setenv("CI", "1", 1);
            g_logger.setFatalBoxHandler([](const std::string&) { std::abort(); });
            g_logger.setLogFile(file.string());
            g_logger.fatal("cannot go on: {}", 42);
        },
        testing::ExitedWithCode(255), "FATAL ERROR: cannot go on: 42");
    EXPECT_EQ(readFile(file), "FATAL ERROR: cannot go on: 42\n");
    std::filesystem::remove(file);
}

TEST(LoggerFatal, ShowsTheBoxWithoutThePrefixWhenThereIsADisplay)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // With CI unset and DISPLAY set the handler is called. It only prints to stderr, which
    // EXPECT_EXIT matches, so no real display is needed; the angle brackets prove that the message
    // comes without its prefix.
    EXPECT_EXIT(
        {
            ::unsetenv("CI");
            ::setenv("DISPLAY", ":0", 1);
            g_logger.setFatalBoxHandler([](const std::string& message) { std::cerr << "box<" << message << ">"; });
            g_logger.fatal("no work directory");
        },
        testing::ExitedWithCode(255), "box<no work directory>");
}

TEST(LoggerFatal, ThresholdAboveFatalDropsIt)
{
    // The threshold lies above LogFatal. If the message were not dropped, it would end the whole
    // test process here.
    g_logger.setLevel(static_cast<Fw::LogLevel>(6));
    testing::internal::CaptureStdout();
    g_logger.fatal("ignored");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // This test does not use the LoggerTest fixture, so it restores the level itself.
    g_logger.setLevel(Fw::LogDebug);
}
