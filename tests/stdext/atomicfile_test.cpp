#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/filesizelimit.h"
#include "common/files.h"
#include "common/tempdir.h"
#include "stdext/atomicfile.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> names(const fs::path& dir)
{
    std::set<std::string> result;
    for (const auto& entry : fs::directory_iterator(dir))
        result.insert(entry.path().filename().string());
    return result;
}

fs::perms permissions(const fs::path& file)
{
    return fs::status(file).permissions() & fs::perms::all;
}

} // namespace

TEST(AtomicFile, ReplacesTheWholeFileAndKeepsItsPermissions)
{
    TempDir dir("kvn-atomic");
    const fs::path settings = dir.path() / "settings.kzml";
    writeFile(settings, "old contents, longer than the new ones");
    fs::permissions(settings, fs::perms(0600));

    EXPECT_EQ(stdext::save_file_atomically(settings.string(), "new"), "");
    EXPECT_EQ(readFile(settings), "new");
    EXPECT_EQ(permissions(settings), fs::perms(0600)) << "a file that may hold secrets stays private";

    // A new file gets the usual permissions; an explicit mode is exact.
    const mode_t mask = ::umask(022);
    const fs::path fresh = dir.path() / "fresh.txt";
    EXPECT_EQ(stdext::save_file_atomically(fresh.string(), std::string("\0\1", 2)), "");
    ::umask(mask);
    EXPECT_EQ(readFile(fresh), std::string("\0\1", 2));
    EXPECT_EQ(permissions(fresh), fs::perms(0644));
    const fs::path build = dir.path() / "client-1";
    EXPECT_EQ(stdext::save_file_atomically(build.string(), "elf", 0755), "");
    EXPECT_EQ(permissions(build), fs::perms(0755));

    EXPECT_EQ(stdext::save_file_atomically(fresh.string(), ""), "");
    EXPECT_EQ(readFile(fresh), "");
    EXPECT_EQ(names(dir.path()), (std::set<std::string>{"settings.kzml", "fresh.txt", "client-1"}));
}

TEST(AtomicFile, AFailedSaveKeepsTheOldFileReportsWhyAndLeavesNothing)
{
    TempDir dir("kvn-atomic");
    const fs::path settings = dir.path() / "settings.kzml";
    const std::string old(3000, 'o');
    writeFile(settings, old);
    fs::create_directory(dir.path() / "folder");

    struct Case
    {
        fs::path target;
        const char* reason;
        bool created;
    };
    const Case cases[] = {
        {settings, "File too large", true},
        {dir.path() / "folder", "Is a directory", false},
        {dir.path() / "missing" / "file", "No such file or directory", false},
    };
    for (const Case& c : cases) {
        bool created = !c.created;
        std::string reason;
        {
            // More than the limit allows, though the old file is larger than it.
            FileSizeLimit limit(1000);
            reason = stdext::save_file_atomically(c.target.string(), std::string(64 * 1024, 'n'), -1, &created);
        }
        EXPECT_EQ(reason, c.reason) << c.target;
        EXPECT_EQ(created, c.created) << c.target;
    }
    EXPECT_TRUE(readFile(settings) == old) << "the old file is replaced";
    EXPECT_EQ(names(dir.path()), (std::set<std::string>{"settings.kzml", "folder"}));
    EXPECT_TRUE(fs::is_empty(dir.path() / "folder"));
}

// A settings file kept as a link into another folder stays a link: the file
// it names gets the new contents, through a chain of links too, and a link
// to a file not yet made makes it.
TEST(AtomicFile, SavingThroughASymbolicLinkReplacesTheFileItNames)
{
    TempDir dir("kvn-atomic");
    fs::create_directory(dir.path() / "shared");
    const fs::path real = dir.path() / "shared" / "settings.kzml";
    writeFile(real, "old");
    fs::permissions(real, fs::perms(0600));
    const fs::path link = dir.path() / "settings.kzml";
    fs::create_symlink("shared/settings.kzml", link);
    const fs::path chained = dir.path() / "chained.kzml";
    fs::create_symlink(link, chained);
    const fs::path dangling = dir.path() / "later.kzml";
    fs::create_symlink(dir.path() / "shared" / "later.kzml", dangling);

    EXPECT_EQ(stdext::save_file_atomically(link.string(), "new"), "");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFile(real), "new");
    EXPECT_EQ(permissions(real), fs::perms(0600));

    EXPECT_EQ(stdext::save_file_atomically(chained.string(), "newer"), "");
    EXPECT_TRUE(fs::is_symlink(chained) && fs::is_symlink(link));
    EXPECT_EQ(readFile(real), "newer");

    EXPECT_EQ(stdext::save_file_atomically(dangling.string(), "made"), "");
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ(readFile(dir.path() / "shared" / "later.kzml"), "made");
    EXPECT_EQ(names(dir.path() / "shared"), (std::set<std::string>{"settings.kzml", "later.kzml"}));

    // A loop of links is refused and changes nothing.
    fs::create_symlink("loop-b", dir.path() / "loop-a");
    fs::create_symlink("loop-a", dir.path() / "loop-b");
    EXPECT_EQ(stdext::save_file_atomically((dir.path() / "loop-a").string(), "x"), "Too many levels of symbolic links");
}

// A save killed midway leaves its temporary; the next save of the file
// removes it, but not the temporary of a save still under way (it holds a
// lock on it) nor the files of other names.
TEST(AtomicFile, TheNextSaveRemovesWhatKilledSavesLeft)
{
    TempDir dir("kvn-atomic");
    const fs::path settings = dir.path() / "settings.kzml";
    // Killed once its temporary is there, well before its 64 MiB are written.
    const std::string big(64 << 20, 'b');
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        stdext::save_file_atomically(settings.string(), big);
        std::_Exit(0);
    }
    const auto leftovers = [&] {
        size_t count = 0;
        for (const std::string& name : names(dir.path()))
            count += name != "settings.kzml";
        return count;
    };
    while (leftovers() == 0 && ::waitpid(child, nullptr, WNOHANG) == 0)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_EQ(leftovers(), 1u) << "the kill came after the save";

    const fs::path live = dir.path() / "settings.kzml.999999-1.tmp";
    writeFile(live, "under way");
    const int held = ::open(live.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    writeFile(dir.path() / "settings.kzml.notes.tmp", "mine");
    writeFile(dir.path() / "other.kzml.1-1.tmp", "another file's");

    EXPECT_EQ(stdext::save_file_atomically(settings.string(), "saved"), "");
    ::close(held);
    EXPECT_EQ(readFile(settings), "saved");
    EXPECT_EQ(names(dir.path()), (std::set<std::string>{"settings.kzml", "settings.kzml.999999-1.tmp", "settings.kzml.notes.tmp",
                                                        "other.kzml.1-1.tmp"}));
}
