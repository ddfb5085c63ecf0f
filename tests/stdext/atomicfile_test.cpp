#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include <sys/stat.h>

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
