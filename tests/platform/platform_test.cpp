/*
 * Exercises Platform against the running Linux system: name tables, argument setup, traceback
 * text, file operations, process start, opening of URLs and folders, and system facts. The name
 * and init tests build their own Platform, since they set its device or run init; the others go
 * through the global g_platform. File tests work in a TempDir and check results with the small
 * helpers below rather than with the code under test. Where a started program has to report back,
 * it writes a temporary file and renames it, so a waitFor on the final name finds complete output.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "platform/platform.h"
#include "common/tempdir.h"
#include "common/waitfor.h"

namespace {

// A file that cannot be opened yields an empty string, so a missing file and an empty one look the
// same to the caller.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::string& path, const std::string& text)
{
    // The temporary stream is closed at the end of the statement, so the next reader sees the
    // whole text. Earlier contents are truncated.
    std::ofstream(path, std::ios::binary) << text;
}

bool exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

} // namespace

TEST(PlatformNames, ShortNamesAndLookups)
{
    Platform platform;
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(platform.getDevice(), (Platform::Device{Platform::Desktop, Platform::Linux}));
    EXPECT_TRUE(platform.isDesktop());
    EXPECT_FALSE(platform.isMobile() || platform.isBrowser() || platform.isConsole());

    EXPECT_EQ(platform.getDeviceShortName(), "desktop");
    EXPECT_EQ(platform.getOsShortName(), "linux");
    EXPECT_EQ(platform.getOsShortName(Platform::macOS), "macos");
    // A value without a name gives an empty string instead of failing.
    EXPECT_EQ(platform.getOsShortName(static_cast<Platform::OperatingSystem>(9)), "");
    EXPECT_EQ(platform.getDeviceShortName(Platform::Browser), "");
    EXPECT_EQ(platform.getDeviceShortName(Platform::Console), "console");

    // Lookups match the whole name, case included: "Desktop" and "linux " with its trailing space
    // both give 0, the result for an unknown name.
    const std::pair<const char*, int> devices[] = {{"desktop", 1}, {"mobile", 2}, {"console", 4}, {"browser", 0}, {"Desktop", 0}, {"", 0}};
    for (const auto& [name, value] : devices)
        EXPECT_EQ(platform.getDeviceTypeByName(name), value) << name;
    const std::pair<const char*, int> systems[] = {{"windows", 1}, {"linux", 2}, {"macos", 3}, {"android", 4}, {"ios", 5}, {"Macos", 0}, {"linux ", 0}};
    for (const auto& [name, value] : systems)
        EXPECT_EQ(platform.getOsByName(name), value) << name;

    platform.setDevice({Platform::Mobile, Platform::Android});
    EXPECT_EQ(platform.getDeviceShortName(), "mobile");
    EXPECT_EQ(platform.getOsShortName(), "android");
}

TEST(PlatformInit, ReplacesArgumentsWithTheProcessCommandLine)
{
    std::vector<std::string> args{"stale", "list"};
    Platform platform;
    platform.init(args);
    ASSERT_FALSE(args.empty());
    // Only the file names are compared, as the two may spell the path to the program differently.
    EXPECT_EQ(std::filesystem::path(args.front()).filename(), std::filesystem::path(::program_invocation_name).filename());
    EXPECT_EQ(platform.getDevice(), (Platform::Device{Platform::Desktop, Platform::Linux}));
}

TEST(PlatformTraceback, AppendsTheNativeLocation)
{
    EXPECT_EQ(g_platform.traceback("Game::login"), "\nat:\n\t[C++]: Game::login");
}

TEST(PlatformFiles, ModificationTimeIsFileTimeOfTheLastWrite)
{
    TempDir dir;
    const std::string file = dir.file("stamp.txt");
    writeFile(file, "x");
    // 2020-01-01 00:00:00.5 UTC
    const timespec times[2] = {{1577836800, 500000000}, {1577836800, 500000000}};
    // Has to follow the write, which stamps the current time. The two entries are access and
    // modification time.
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

    // File time counts 100 ns steps from 1601, which is 11644473600 s before 1970: (1577836800 +
    // 11644473600) * 10000000 = 132223104000000000, and the half second adds 5000000.
    EXPECT_EQ(g_platform.getFileModificationTime(file), 132223104005000000LL);
    EXPECT_EQ(g_platform.getFileModificationTime(dir.file("missing")), 0);
}

TEST(PlatformFiles, ExistsCopyAndRemove)
{
    TempDir dir;
    const std::string source = dir.file("a.txt");
    const std::string target = dir.file("b.txt");
    writeFile(source, "new");
    // Longer than the source on purpose: a copy that overwrote without truncating would leave "new
    // contents".
    writeFile(target, "old contents");

    EXPECT_TRUE(g_platform.fileExists(source));
    // A folder exists but does not count as a file.
    EXPECT_FALSE(g_platform.fileExists(dir.path().string()));
    EXPECT_FALSE(g_platform.fileExists(dir.file("missing")));

    EXPECT_TRUE(g_platform.copyFile(source, target));
    EXPECT_EQ(readFile(target), "new");
    EXPECT_FALSE(g_platform.copyFile(dir.file("missing"), target));

    // Windows separators name the same file.
    std::string backslashed = target;
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    EXPECT_TRUE(g_platform.fileExists(backslashed));
    EXPECT_TRUE(g_platform.removeFile(backslashed));
    EXPECT_FALSE(exists(target));
    // The first removal really deleted the file, so a second one has nothing to remove and reports
    // failure.
    EXPECT_FALSE(g_platform.removeFile(target));
}

TEST(PlatformFiles, CurrentAndTemporaryFoldersEndWithSlash)
{
    TempDir dir;
    const auto previous = std::filesystem::current_path();
    // The working directory belongs to the whole process, so it is put back before any check can
    // leave the test and before TempDir removes the folder.
    std::filesystem::current_path(dir.path());
    const std::string current = g_platform.getCurrentDir();
    std::filesystem::current_path(previous);

    // The system reports the working directory with symbolic links resolved, so the expected path
    // is made canonical too.
    EXPECT_EQ(current, std::filesystem::canonical(dir.path()).string() + "/");
    const std::string temp = g_platform.getTempPath();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), '/');
    EXPECT_TRUE(std::filesystem::is_directory(temp));
}

TEST(PlatformProcess, ArgumentsReachTheChildUnchanged)
{
    TempDir dir;
    const std::string out = dir.file("argv");
    const std::vector<std::string> passed{"two words", "say \"hi\"", "it's", "$HOME `id` ;|&", "", "back\\slash"};

    // With -c, sh takes the argument after the script as $0, here the output path, and the rest as
    // "$@". Each one is printed in brackets on its own line, so an empty argument still shows as
    // "[]" and a split one would show as two lines.
    std::vector<std::string> args{"-c", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$0.tmp\" && mv \"$0.tmp\" \"$0\"", out};
    args.insert(args.end(), passed.begin(), passed.end());
    ASSERT_TRUE(g_platform.spawnProcess("/bin/sh", args));
    ASSERT_TRUE(waitFor([&] { return exists(out); }));

    std::string expected;
    for (const std::string& arg : passed)
        expected += "[" + arg + "]\n";
    EXPECT_EQ(readFile(out), expected);
}

TEST(PlatformProcess, MissingProgramFails)
{
    TempDir dir;
    // A program that cannot be started is reported by the return value, not just by a child that
    // exits early.
    EXPECT_FALSE(g_platform.spawnProcess(dir.file("no-such-program"), {}));
    EXPECT_FALSE(g_platform.spawnProcess("", {}));
    EXPECT_GT(g_platform.getProcessId(), 0);
    EXPECT_EQ(g_platform.getProcessId(), static_cast<int>(::getpid()));
}

// A stand-in opener first in PATH records what the desktop would have opened.
class PlatformOpen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string opener = m_dir.file("xdg-open");
        writeFile(opener, "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$KVN_OPEN_LOG.tmp\" && mv \"$KVN_OPEN_LOG.tmp\" \"$KVN_OPEN_LOG\"\n");
        ::chmod(opener.c_str(), 0755);
        // Copied into a string before setenv, which may invalidate the pointer getenv returned.
        m_oldPath = ::getenv("PATH") ? ::getenv("PATH") : "";
        ::setenv("PATH", (m_dir.path().string() + ":" + m_oldPath).c_str(), 1);
    }
    void TearDown() override { ::setenv("PATH", m_oldPath.c_str(), 1); }

    // What the opener received, or "" when nothing was started.
    std::string opened(const std::function<bool()>& open, bool expectStart)
    {
        // A new name for each call, so that a log left by an earlier opener cannot satisfy the
        // wait.
        const std::string log = m_dir.file("log" + std::to_string(m_count++));
        ::setenv("KVN_OPEN_LOG", log.c_str(), 1);
        EXPECT_EQ(open(), expectStart);
        if (!expectStart)
            return {};
        EXPECT_TRUE(waitFor([&] { return exists(log); }));
        return readFile(log);
    }

    TempDir m_dir;
    std::string m_oldPath;
    int m_count = 0;
};

TEST_F(PlatformOpen, UrlsGetASchemeAndOnlyWebUrlsAreOpened)
{
    struct Case { const char* url; bool opens; const char* seen; };
    const Case cases[] = {
        {"example.com/news?id=1", true, "1|http://example.com/news?id=1"},
        {"https://example.com/a b", true, "1|https://example.com/a b"},
        {"http://example.com", true, "1|http://example.com"},
        // Has a scheme marker, but not at the start: left as is and refused.
        {"file:///etc/passwd#https://x", false, ""},
        {"--help http://x", false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(opened([&] { return g_platform.openUrl(c.url, true); }, c.opens), c.seen) << c.url;
}

TEST_F(PlatformOpen, OnlyExistingFoldersAreOpened)
{
    TempDir target;
    const std::string file = target.file("plain");
    writeFile(file, "x");
    // A folder is passed on as a plain path, without a scheme. The plain file and the missing path
    // below are refused before any opener starts.
    EXPECT_EQ(opened([&] { return g_platform.openDir(target.path().string(), true); }, true), "1|" + target.path().string());
    opened([&] { return g_platform.openDir(file, true); }, false);
    opened([&] { return g_platform.openDir(target.file("missing"), true); }, false);
}

TEST(PlatformSystem, FactsFromTheSystem)
{
    EXPECT_GT(g_platform.getTotalSystemMemory(), 1024.0 * 1024.0);
    EXPECT_GT(g_platform.getMemoryUsage(), 0.0);
    EXPECT_LT(g_platform.getMemoryUsage(), g_platform.getTotalSystemMemory());
    EXPECT_EQ(g_platform.getCPUName(), g_platform.getCPUName());

    const std::string os = g_platform.getOSName();
    EXPECT_FALSE(os.empty());
    EXPECT_EQ(os, g_platform.getOSName());
    utsname uts{};
    ASSERT_EQ(::uname(&uts), 0);
    // The name must not contain the kernel release that uname reports.
    EXPECT_EQ(os.find(uts.release), std::string::npos) << os;
}
