/*
 * Crashes forked children on purpose and checks from the parent what the crash handler leaves
 * behind. crashChild prepares the child, installs the handler and calls one of the crash
 * functions; waitForChild turns the way the child ended into one number. The tests then read
 * crashreport.log from the child's folder and the log file that received its standard output. The
 * worker pool must be fully started before a fork, and what a child changes in memory, such as the
 * blocked allocator, does not reach the parent.
 */
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <latch>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "blockingallocator.h"
#include "common/tempdir.h"
#include "core/logger.h"
#include "core/workerpool.h"
#include "platform/crashhandler.h"
#include "platform/posix/allocatorprobe.h"
#include "stdext/thread.h"

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

namespace {

// Kept out of line so that the function has a frame of its own for the backtrace to name; the
// sanitizer is off so that the write itself raises the signal.
[[gnu::noinline, gnu::no_sanitize("undefined")]] void crashByNullWrite()
{
    // The pointer itself is volatile too, so the compiler cannot assume that it is null and drop
    // or replace the write.
    volatile int* volatile target = nullptr;
    *target = 1;
}

[[gnu::noinline, gnu::no_sanitize("undefined")]] void crashByIntegerDivision()
{
    // Volatile operands keep the division for run time, where the processor traps it.
    volatile int one = 1;
    volatile int zero = 0;
    volatile int result = one / zero;
    (void)result;
}

[[gnu::noinline, gnu::no_sanitize("undefined", "address")]] int crashByStackOverflow(int depth)
{
    // Each call takes at least 4 KiB, so a stack of 8 MiB is used up within about 2048 calls.
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    // The depth starts at 0 and grows, so the stack ends long before this is true; it only gives
    // the recursion a way out on paper.
    if (depth < 0)
        return 0;
    // Not a tail call: the frame is read after the call returns.
    return crashByStackOverflow(depth + 1) + frame[0];
}

void overflowTheStack()
{
    crashByStackOverflow(0);
}

// The logic thread is a worker too.
void overflowAWorkersStack()
{
    // The only worker runs the overflow on its own stack while the calling thread waits for it.
    WorkerPool pool(1);
    pool.submit(overflowTheStack).wait();
}

// The logger hands lines of this thread to a logic thread that never runs.
void crashWhileTheLoggerHandsOver()
{
    g_logger.setLogicThreadId(static_cast<int16_t>(stdext::getThreadId() + 1));
    crashByNullWrite();
}

[[gnu::noinline, gnu::no_sanitize("undefined")]] void crashByAbort()
{
    std::abort();
}

std::string s_reportedName = "Korvalin";

// The report names the application as it was last told.
void crashAfterARename()
{
    s_reportedName = "Korvalin Renamed";
    // The provider reads s_reportedName, so the name has to change before the refresh asks for it.
    refreshCrashIdentity();
    crashByNullWrite();
}

// A crash inside malloc leaves its lock held: the report must not need it.
void crashWithTheAllocatorHeld()
{
    // The flag is set in the forked child's copy of memory only; the parent goes on allocating.
    blockAllocations();
    crashByNullWrite();
}

// A file that cannot be opened reads as an empty string, which then fails the caller's matcher.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The program's pool starts its threads during static initialisation. A
// fork while one of them is still starting would copy a lock it holds (the
// sanitizers' allocator, say), and the child would wait on it for ever.
void waitUntilThePoolHasStarted()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Each task holds its thread until all have arrived, so no thread can take two. With four
        // threads, the four tasks finish only when all four threads are running.
        std::latch started(static_cast<std::ptrdiff_t>(g_workerPool.getThreadCount()));
        std::vector<std::future<void>> tasks;
        for (unsigned i = 0; i < g_workerPool.getThreadCount(); ++i)
            tasks.push_back(g_workerPool.submit([&started] { started.arrive_and_wait(); }));
        // The tasks refer to the local latch, so they must end before it goes out of scope.
        for (auto& task : tasks)
            task.wait();
    });
}

// Outside the range of the other results: signals are positive and negated exit codes run from 0
// to -255.
constexpr int ChildHung = -1000;

// The signal the child died of, or minus its exit code; a child that hangs
// (the fault these tests look for) is ended after a minute.
int waitForChild(pid_t pid)
{
    // 6000 polls, each followed by a sleep of 10 ms, make up the minute.
    for (int waited = 0; waited < 60'000; waited += 10) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFSIGNALED(status) ? WTERMSIG(status) : -WEXITSTATUS(status);
        ::usleep(10'000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return ChildHung;
}

// Crashes a child in `folder` (removed first when asked) and returns the
// signal it died of; the child's standard output goes to `logFile`.
int crashChild(void (*crash)(), const std::string& folder, const std::string& logFile, bool removeFolder = false)
{
    waitUntilThePoolHasStarted();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Opened before the change of folder, and for appending, so that several children can
        // share one log.
        const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        ::dup2(log, STDOUT_FILENO);
        ::setenv("CI", "1", 1);
        // A failed preparation ends with 2 or 3, which the parent sees as -2 or -3 and so cannot
        // take for the expected signal. _exit skips the exit handlers and stream buffers copied
        // from the parent.
        if (::chdir(folder.c_str()) != 0)
            ::_exit(2);
        // The child already stands in the folder, so after this its current directory no longer
        // has a path. rmdir needs the folder empty, so the log must lie elsewhere.
        if (removeFolder && ::rmdir(folder.c_str()) != 0)
            ::_exit(3);
        // The provider is in place before the handler is installed, and reads the name at the time
        // it is called.
        setCrashIdentityProvider([] {
            return CrashIdentity{s_reportedName, "4.x", "gcc 12", "x64", "Dec 21 2026", "RelWithDebInfo", "0.000", "desenv"};
        });
        installCrashHandler();
        crash();
        ::_exit(0);
    }
    return waitForChild(pid);
}

} // namespace

TEST(CrashHandler, ReportsAppendNameTheExceptionAndTheCrashingFunction)
{
    TempDir dir;
    const std::string log = dir.file("stdout.log");
    // `exception` is compared as plain text, but `function` becomes part of a regular expression,
    // hence its escaped parentheses.
    struct Case { void (*crash)(); int signal; const char* exception; const char* function; };
    const Case cases[] = {
        {crashByNullWrite, SIGSEGV, "exception: Access violation (0xC0000005)", "crashByNullWrite\\(\\)"},
        {crashByIntegerDivision, SIGFPE, "exception: Integer divide by zero (0xC0000094)", "crashByIntegerDivision\\(\\)"},
        {crashByAbort, SIGABRT, "exception: Unknown exception (0x40000015)", "crashByAbort\\(\\)"},
        {overflowTheStack, SIGSEGV, "exception: Stack overflow (0xC00000FD)", "crashByStackOverflow\\(int\\)"},
    };
    // All children crash in the same folder, so their reports gather in one file in the order of
    // the table.
    for (const Case& c : cases)
        EXPECT_EQ(crashChild(c.crash, dir.path().string(), log), c.signal) << c.exception;

    const std::string text = readFile(dir.file("crashreport.log"));
    std::vector<std::string> reports;
    // Cuts the text from one heading to the next. For the last report the inner find gives npos,
    // and substr shortens the huge length to the end of the text.
    for (size_t start = 0; (start = text.find("== application crashed\n", start)) != std::string::npos; ++start)
        reports.push_back(text.substr(start, text.find("== application crashed\n", start + 1) - start));
    // Fatal on a mismatch, because the loop below uses the report's index to look up its case.
    ASSERT_EQ(reports.size(), std::size(cases)) << text;

    for (size_t i = 0; i < reports.size(); ++i) {
        const std::string& report = reports[i];
        EXPECT_THAT(report, ContainsRegex("^== application crashed\n"
                                          "app name: Korvalin\n"
                                          "app version: 4\\.x\n"
                                          "build compiler: gcc 12 - x64\n"
                                          "build date: Dec 21 2026\n"
                                          "build type: RelWithDebInfo\n"
                                          "build revision: 0\\.000 \\(desenv\\)\n"
                                          "crash date: [A-Z][a-z][a-z] [0-9][0-9] [0-9]{4} [0-9][0-9]:[0-9][0-9]:[0-9][0-9]\n"));
        EXPECT_THAT(report, HasSubstr(std::string(cases[i].exception) + "\nexception address: 0x"));
        EXPECT_THAT(report, ContainsRegex("exception address: 0x[0-9A-F]{8,}\n  backtrace:\n    0: "));
        // Every frame line has its number, module or "Unknown", and the address.
        const std::string frames = report.substr(report.find("  backtrace:\n") + 13);
        // The 13 added above is the length of the backtrace heading with its line break, so
        // `frames` starts at frame 0; a blank line closes the report.
        EXPECT_THAT(frames, ContainsRegex("\n\n$"));
        std::istringstream lines(frames);
        std::string line;
        int number = 0;
        while (std::getline(lines, line) && !line.empty()) {
            // Putting the running number into the pattern also checks that the frames count up
            // from 0 without a gap. The part in parentheses is optional, for frames without a
            // symbol.
            EXPECT_THAT(line, MatchesRegex("    " + std::to_string(number) + ": [^ ]+(\\(.+\\+0x[0-9a-f]+\\))? \\[0x[0-9A-F]{16}\\]"));
            ++number;
        }
        EXPECT_GE(number, 2);
        // The crashing function is named, in this executable.
        EXPECT_THAT(frames, ContainsRegex(std::string("    [0-9]+: /[^ ]*platform_tests\\([^\n]*") + cases[i].function +
                                          "[^+\n]*\\+0x[0-9a-f]+\\) \\[0x[0-9A-F]{16}\\]"));
    }
    // A fault's report starts in the faulting function itself.
    EXPECT_THAT(reports[0], ContainsRegex("  backtrace:\n    0: [^\n]*crashByNullWrite"));

    const std::string output = readFile(log);
    EXPECT_THAT(output, HasSubstr("== application crashed"));
    EXPECT_THAT(output, HasSubstr("Crash report saved to file " + dir.path().string() + "/crashreport.log"));
}

TEST(CrashHandler, WithoutACurrentFolderOnlyTheLogHasTheReport)
{
    TempDir dir;
    const std::string log = dir.file("stdout.log");
    // The folder to be removed is a second one, so that the log in the first survives.
    TempDir gone;
    EXPECT_EQ(crashChild(crashByNullWrite, gone.path().string(), log, true), SIGSEGV);

    const std::string output = readFile(log);
    EXPECT_THAT(output, HasSubstr("exception: Access violation (0xC0000005)"));
    EXPECT_THAT(output, HasSubstr("ERROR: Failed to get current directory for crash report"));
    EXPECT_THAT(output, Not(HasSubstr("Crash report saved")));
}

TEST(CrashHandler, EveryThreadReportsAndTheLogLineIsWrittenAtOnce)
{
    TempDir dir;
    const struct {
        void (*crash)();
        const char* exception;
    } cases[] = {
        {overflowAWorkersStack, "exception: Stack overflow (0xC00000FD)"},
        {crashWhileTheLoggerHandsOver, "exception: Access violation (0xC0000005)"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // A log for each case, so that a message from the first cannot satisfy the checks of the
        // second; crashreport.log is still shared.
        const std::string log = dir.file("stdout" + std::to_string(i) + ".log");
        EXPECT_EQ(crashChild(cases[i].crash, dir.path().string(), log), SIGSEGV) << cases[i].exception;
        const std::string output = readFile(log);
        EXPECT_THAT(output, HasSubstr("== application crashed\n")) << cases[i].exception;
        EXPECT_THAT(output, HasSubstr(cases[i].exception));
        EXPECT_THAT(output, HasSubstr("Crash report saved to file " + dir.path().string() + "/crashreport.log\n"));
    }
    const std::string reports = readFile(dir.file("crashreport.log"));
    // Excluding the equals sign keeps the match inside one report, since the next one's heading
    // begins with it.
    EXPECT_THAT(reports, ContainsRegex("Stack overflow[^=]*crashByStackOverflow\\(int\\)"));
}

TEST(CrashHandler, TheReportNamesTheApplicationAsLastRenamed)
{
    TempDir dir;
    EXPECT_EQ(crashChild(crashAfterARename, dir.path().string(), dir.file("stdout.log")), SIGSEGV);
    EXPECT_THAT(readFile(dir.file("crashreport.log")), HasSubstr("== application crashed\napp name: Korvalin Renamed\n"));
}


TEST(CrashHandler, ACrashInsideTheAllocatorStillWritesItsReportAndEnds)
{
    if (!allocationsCanBeBlocked())
        GTEST_SKIP() << "the sanitizers' runtime owns the allocator";
    TempDir dir;
    const std::string log = dir.file("stdout.log");
    EXPECT_EQ(crashChild(crashWithTheAllocatorHeld, dir.path().string(), log), SIGSEGV);
    // Frame 0 must be the crashing function even though the handler could not allocate while it
    // wrote the report.
    EXPECT_THAT(readFile(dir.file("crashreport.log")),
                ContainsRegex("exception: Access violation[^=]*    0: [^\n]*crashByNullWrite\\(\\)\\+0x"));
    EXPECT_THAT(readFile(log), HasSubstr("Crash report saved to file " + dir.path().string() + "/crashreport.log\n"));
}

TEST(CrashHandler, TheAllocatorProbeAnswersOnlyWhileTheAllocatorDoes)
{
    if (!allocationsCanBeBlocked())
        GTEST_SKIP() << "the sanitizers' runtime owns the allocator";
    // This test forks by itself and not through crashChild, so it has to wait for the pool here.
    waitUntilThePoolHasStarted();
    EXPECT_TRUE(allocatorAnswers(30'000));
    // A copy with the allocator held answers no, in its time.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Code 0 means that the probe gave up as expected. An answer gives -1 in the parent, and a
        // probe that itself hangs gives ChildHung.
        blockAllocations();
        ::_exit(allocatorAnswers(100) ? 1 : 0);
    }
    EXPECT_EQ(waitForChild(pid), 0);
}
