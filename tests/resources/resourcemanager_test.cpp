/*
 * Checks how g_resources maps virtual paths to real directories, zip packages and the download
 * cache, and how it writes files back. Each fixture test starts with an empty search path and a
 * private temporary directory, builds a small tree there, mounts it with addSearchPath or
 * setWriteDir, and then reads, lists or writes through virtual names. The manager keeps its own
 * list of search paths beside the mounts of PhysFS, and the two can differ, so some tests look at
 * both. Failures show up as false, an empty result, a log line on standard output or a
 * stdext::exception, depending on the call.
 */
#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "resourcetest.h"

using namespace resourcetest;

namespace {

using ResourceManagerTest = ResourcesTest;

} // namespace

// A start that stops before the file system still terminates it.
TEST(ResourceManagerShutdown, TerminatingWhatWasNeverInitialisedDoesNothing)
{
    // The threadsafe style starts the test program again for the child instead of only forking it,
    // so nothing that earlier tests initialised is inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A new process, whose archive layer no test has initialised.
    EXPECT_EXIT(
        {
            g_resources.terminate();
            g_resources.terminate();
            std::exit(PHYSFS_isInit() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(ResourceManagerTest, FrontMountWins)
{
    writeFile(root() / "a" / "same.txt", "from a");
    writeFile(root() / "b" / "same.txt", "from b");
    writeFile(root() / "b" / "only-b.txt", "b");

    // With false a directory goes to the end of the search path and with true to the front. The
    // first match wins, so same.txt comes from a, and only-b.txt exists in b alone.
    ASSERT_TRUE(g_resources.addSearchPath(dir("a"), false));
    ASSERT_TRUE(g_resources.addSearchPath(dir("b"), false));
    EXPECT_EQ(g_resources.readFileContents("/same.txt"), "from a");
    EXPECT_EQ(g_resources.getRealDir("/same.txt"), dir("a"));

    ASSERT_TRUE(g_resources.addSearchPath(dir("b"), true));  // mounted already: the list records it again
    // The list now names b twice, but PhysFS ignores a path that is already mounted, so its order
    // is still a before b and the next read returns a's file.
    EXPECT_EQ(g_resources.getSearchPaths(), (std::vector<std::string>{dir("b"), dir("a"), dir("b")}));
    EXPECT_EQ(g_resources.readFileContents("/same.txt"), "from a") << "a second mount changes nothing in the archive layer";

    ASSERT_TRUE(g_resources.removeSearchPath(dir("a")));
    EXPECT_EQ(g_resources.readFileContents("/same.txt"), "from b");
    EXPECT_EQ(g_resources.getSearchPaths(), (std::vector<std::string>{dir("b"), dir("b")}));
    // The entry is gone after the first removal, so a second one reports failure.
    EXPECT_FALSE(g_resources.removeSearchPath(dir("a")));
    // dir() creates whatever it names, so the missing part is appended outside the call. The
    // failed mount adds nothing, which leaves the two entries for b.
    EXPECT_FALSE(g_resources.addSearchPath(dir("a") + "/missing", true));
    EXPECT_EQ(g_resources.getSearchPaths().size(), 2u);
}

TEST_F(ResourceManagerTest, SearchPathFallsBackToEarlierEntriesAsPrefixes)
{
    writeFile(root() / "base" / "sub" / "x.txt", "x");
    ASSERT_TRUE(g_resources.addSearchPath(dir("base"), false));
    // No real directory /sub is mounted by itself; the name is tried behind an entry already in
    // the list, giving base/sub.
    ASSERT_TRUE(g_resources.addSearchPath("/sub", true));
    EXPECT_EQ(g_resources.getSearchPaths().front(), dir("base") + "/sub");
    EXPECT_EQ(g_resources.readFileContents("/x.txt"), "x");
}

TEST_F(ResourceManagerTest, PackagesMountInSortedOrderLastSearchedFirst)
{
    writeFile(root() / "p1" / "shared.txt", "first");
    writeFile(root() / "p1" / "one.txt", "1");
    writeFile(root() / "p2" / "shared.txt", "second");
    makeZip(root() / "p1", root() / "game" / "packages" / "a.zip");
    makeZip(root() / "p2", root() / "game" / "packages" / "b.zip");
    // This name contains .zip but does not end in it, so it is passed over without an error. The
    // next file has the right ending but cannot be opened as an archive.
    writeFile(root() / "game" / "packages" / "c.zip.txt", "not a package");
    writeFile(root() / "game" / "packages" / "d.zip", "not a zip at all");
    ASSERT_TRUE(g_resources.addSearchPath(dir("game"), false));

    // Log lines go to standard output, so the capture surrounds just the call whose message is
    // examined.
    testing::internal::CaptureStdout();
    g_resources.searchAndAddPackages("/packages", ".zip");
    const std::string log = testing::internal::GetCapturedStdout();

    const std::string packages = dir("game") + "/packages/";
    // a.zip is mounted first and b.zip after it, each at the front, so b.zip is searched before
    // a.zip and its shared.txt wins. The unreadable d.zip is logged and left out without stopping
    // the others.
    EXPECT_EQ(g_resources.getSearchPaths(), (std::vector<std::string>{packages + "b.zip", packages + "a.zip", dir("game")}));
    EXPECT_EQ(g_resources.readFileContents("/shared.txt"), "second");
    EXPECT_EQ(g_resources.readFileContents("/one.txt"), "1");
    EXPECT_NE(log.find("ERROR: Unable to read package '" + packages + "d.zip': "), std::string::npos) << log;
}

TEST_F(ResourceManagerTest, PackagesAtTheRootAreSpeltAfterTheirEntry)
{
    writeFile(root() / "p" / "inside.txt", "zipped");
    makeZip(root() / "p", root() / "top" / "z.pkg");
    ASSERT_TRUE(g_resources.addSearchPath(dir("top"), false));
    g_resources.searchAndAddPackages("/", ".pkg");
    // A package directory of "/" must not add a second separator: the entry reads top/z.pkg with
    // one slash.
    EXPECT_EQ(g_resources.getSearchPaths(), (std::vector<std::string>{dir("top") + "/z.pkg", dir("top")}));
    EXPECT_EQ(g_resources.readFileContents("/inside.txt"), "zipped");
}

TEST_F(ResourceManagerTest, RelativePathsResolveAgainstTheRunningScript)
{
    struct Case { std::string script; bool drawing; std::string path; std::string resolved; };
    // A relative path is put behind the script directory, which gets a leading slash if it has
    // none, and an empty path yields that directory with a trailing slash. Absolute paths ignore
    // the script. Double slashes are reduced in a single pass, so '///z' becomes '//z' and not
    // '/z'. While drawing, the script directory counts as the root.
    const Case cases[] = {
        {"", false, "x.png", "/x.png"},
        {"game/ui", false, "x.png", "/game/ui/x.png"},
        {"/game/ui", false, "x.png", "/game/ui/x.png"},
        {"/game/ui", false, "", "/game/ui/"},
        {"/game/ui", false, "/abs//y.png", "/abs/y.png"},
        {"/game/ui", false, "///z", "//z"},
        {"/game/ui", true, "x.png", "/x.png"},
        {"/game/ui", true, "", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script + " | " + c.path);
        g_resources.setScriptDirectorySource([&] { return c.script; });
        g_resources.setPreDrawingTest([&] { return c.drawing; });
        EXPECT_EQ(g_resources.resolvePath(c.path), c.resolved);
    }

    writeFile(root() / "tree" / "game" / "ui" / "x.png", "png");
    ASSERT_TRUE(g_resources.addSearchPath(dir("tree"), false));
    // The callbacks from the loop still refer to entries of `cases`; they are replaced here so
    // that the lookups below use a fixed directory.
    g_resources.setPreDrawingTest(nullptr);
    g_resources.setScriptDirectorySource([] { return std::string("/game/ui"); });
    EXPECT_TRUE(g_resources.fileExists("x.png"));
    EXPECT_EQ(g_resources.readFileContents("x.png"), "png");
    EXPECT_EQ(g_resources.openFile("x.png")->name(), "/game/ui/x.png");
    // An empty name lists the script directory itself, not the root.
    EXPECT_EQ(g_resources.listDirectoryFiles(""), (std::vector<std::string>{"x.png"}));
}

TEST_F(ResourceManagerTest, WriteDirectoryTakesNewFiles)
{
    writeFile(root() / "game" / "init.lua", "");
    ASSERT_TRUE(g_resources.addSearchPath(dir("game"), false));
    ASSERT_TRUE(g_resources.setWriteDir(dir("w1")));
    EXPECT_EQ(g_resources.getWriteDir(), dir("w1"));
    // Setting the write directory also mounts it, behind everything else, so written files can be
    // read back but do not hide those of earlier entries.
    EXPECT_EQ(g_resources.getSearchPaths().back(), dir("w1"));

    EXPECT_TRUE(g_resources.writeFileContents("notes.txt", "abc"));
    EXPECT_EQ(readFile(root() / "w1" / "notes.txt"), "abc");
    EXPECT_EQ(g_resources.readFileContents("/notes.txt"), "abc");

    EXPECT_TRUE(g_resources.makeDir("deep/er"));
    EXPECT_TRUE(fs::is_directory(root() / "w1" / "deep" / "er"));
    // The length is passed explicitly because the data starts with a zero byte, at which a C
    // string would end. The folder sub/dir does not exist yet and is made on the way.
    EXPECT_TRUE(g_resources.writeFileContents("sub/dir/made.bin", "\0\1", 2, true));
    EXPECT_EQ(readFile(root() / "w1" / "sub" / "dir" / "made.bin"), std::string("\0\1", 2));

    EXPECT_TRUE(g_resources.deleteFile("/notes.txt"));
    EXPECT_FALSE(fs::exists(root() / "w1" / "notes.txt"));
    // Deleting reports whether a file was removed, so the second attempt returns false.
    EXPECT_FALSE(g_resources.deleteFile("/notes.txt"));

    // The same directory again stays mounted once, at the end; a new one replaces it.
    ASSERT_TRUE(g_resources.setWriteDir(dir("w1")));
    EXPECT_EQ(g_resources.getSearchPaths(), (std::vector<std::string>{dir("game"), dir("w1")}));
    ASSERT_TRUE(g_resources.setWriteDir(dir("w2")));
    EXPECT_EQ(g_resources.getSearchPaths(), (std::vector<std::string>{dir("game"), dir("w2")}));
    // This asks PhysFS directly, to show that w1 was really unmounted and not merely dropped from
    // the manager's list.
    EXPECT_EQ(mountedPaths(), (std::vector<std::string>{dir("game"), dir("w2")}));

    testing::internal::CaptureStdout();
    // Two levels are missing below w2, and the call fails. The former write directory has to stay
    // in force afterwards.
    EXPECT_FALSE(g_resources.setWriteDir(dir("w2") + "/missing/dir"));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("ERROR: Unable to set write directory '" + dir("w2") + "/missing/dir': "), std::string::npos) << log;
    EXPECT_EQ(g_resources.getWriteDir(), dir("w2"));
}

// A script that writes beside its files, then moves to a folder of its own:
// the folder searched before stays, only the one the write directory added goes.
TEST_F(ResourceManagerTest, AWriteDirectoryAlreadySearchedStaysWhenTheNextComes)
{
    writeFile(root() / "game" / "init.lua", "");
    ASSERT_TRUE(g_resources.addSearchPath(dir("game"), false));
    ASSERT_TRUE(g_resources.setWriteDir(dir("game")));
    // The directory was mounted by addSearchPath before, so choosing it for writing adds no second
    // mount.
    EXPECT_EQ(mountedPaths(), (std::vector<std::string>{dir("game")}));

    ASSERT_TRUE(g_resources.setWriteDir(dir("user")));
    EXPECT_EQ(mountedPaths(), (std::vector<std::string>{dir("game"), dir("user")}));
    EXPECT_EQ(g_resources.getSearchPaths(), (std::vector<std::string>{dir("game"), dir("user")}));
    EXPECT_TRUE(g_resources.fileExists("/init.lua"));

    // Going back drops user, which only setWriteDir had mounted, while game keeps its place from
    // addSearchPath.
    ASSERT_TRUE(g_resources.setWriteDir(dir("game")));
    EXPECT_EQ(mountedPaths(), (std::vector<std::string>{dir("game")}));
    EXPECT_TRUE(g_resources.fileExists("/init.lua"));
}

TEST_F(ResourceManagerTest, WriteFailuresAreReported)
{
    testing::internal::CaptureStdout();
    // With no write directory set, writeFileContents logs the problem and returns false, whereas
    // createFile below throws.
    EXPECT_FALSE(g_resources.writeFileContents("nowhere.txt", "x")) << "no write directory yet";
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("ERROR: "), std::string::npos);

    const std::string message = thrownMessage([] { g_resources.createFile("nowhere.txt"); });
    EXPECT_EQ(message.rfind("failed to create file 'nowhere.txt': ", 0), 0u) << message;
}

TEST_F(ResourceManagerTest, UserWriteDirectoryIsMadeInsideTheUserDirectory)
{
    const std::string xdg = dir("xdg");
    const char* previous = std::getenv("XDG_DATA_HOME");
    // The text is copied because setenv may invalidate the pointer from getenv; after that
    // `previous` only tells whether the variable was set.
    const std::string saved = previous ? previous : "";
    setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    // The user directory depends on the application's identity, so both names are set before it is
    // asked for. TearDown resets them.
    g_appIdentity.setOrganizationName("org");
    g_appIdentity.setCompactName("kvn-test");

    // The checks from here on are EXPECT and not ASSERT: a failing ASSERT returns from the test at
    // once and would skip restoring the environment variable.
    const std::string userDir = g_resources.getUserDir();
    EXPECT_EQ(userDir.rfind(xdg, 0), 0u) << userDir;
    // The trailing slash is part of the result, which is why the tests below append "saves"
    // directly.
    EXPECT_EQ(userDir.back(), '/');
    EXPECT_TRUE(g_resources.setupUserWriteDir("saves"));
    EXPECT_EQ(g_resources.getWriteDir(), userDir + "saves");
    EXPECT_TRUE(fs::is_directory(userDir + "saves"));
    EXPECT_TRUE(g_resources.writeFileContents("slot.dat", "1"));
    EXPECT_EQ(readFile(userDir + "saves/slot.dat"), "1");

    if (previous)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST_F(ResourceManagerTest, ExistenceTests)
{
    writeFile(root() / "t" / "dir" / "file.txt", "f");
    ASSERT_TRUE(g_resources.addSearchPath(dir("t"), false));
    EXPECT_TRUE(g_resources.fileExists("/dir/file.txt"));
    EXPECT_FALSE(g_resources.fileExists("/dir")) << "a directory is no file";
    EXPECT_TRUE(g_resources.directoryExists("/dir"));
    EXPECT_FALSE(g_resources.directoryExists("/dir/file.txt"));
    EXPECT_FALSE(g_resources.fileExists("/missing.txt"));
    EXPECT_FALSE(g_resources.directoryExists("/missing"));
    // The download folder counts as a directory although the mounted tree has none.
    EXPECT_TRUE(g_resources.directoryExists("/downloads"));
}

TEST_F(ResourceManagerTest, DownloadPrefixServesTheDownloadCache)
{
    // The same prefix also exists on disk, to show which calls look at the cache and which reach
    // the tree.
    writeFile(root() / "t" / "downloads" / "real.png", "on disk");
    ASSERT_TRUE(g_resources.addSearchPath(dir("t"), false));
    g_downloads.addDownloadedFile("/img/a.png", "downloaded");

    // Dropping '/downloads', ten characters, leaves '/img/a.png', the key under which the file was
    // added, leading slash included.
    EXPECT_TRUE(g_resources.fileExists("/downloads/img/a.png"));
    EXPECT_EQ(g_resources.readFileContents("/downloads/img/a.png"), "downloaded");
    // Whatever the first ten characters are, they are dropped.
    EXPECT_FALSE(g_resources.fileExists("/game/xx/downloads"));
    // The first ten characters of '/game/xx/downloads' are '/game/xx/d', which leaves 'ownloads'
    // as the key.
    g_downloads.addDownloadedFile("ownloads", "odd");
    EXPECT_TRUE(g_resources.fileExists("/game/xx/downloads"));

    // The cache is asked only for files; a miss reads the tree.
    EXPECT_FALSE(g_resources.fileExists("/downloads/real.png"));
    // fileExists trusts the cache alone for this prefix, while reading falls back to the mounted
    // file, so the two calls disagree about the same name.
    EXPECT_EQ(g_resources.readFileContents("/downloads/real.png"), "on disk");

    EXPECT_TRUE(ResourceManager::isDownloadPath("/downloads/mod.lua"));
    EXPECT_TRUE(ResourceManager::isDownloadPath("/game/downloads/mod.lua"));
    EXPECT_FALSE(ResourceManager::isDownloadPath("/game/mod.lua"));
    // The folder name has to follow a slash: it matches at the start or deeper in a path, but the
    // bare word does not.
    EXPECT_FALSE(ResourceManager::isDownloadPath("downloads"));
}

TEST_F(ResourceManagerTest, ReadFileContentsAndStream)
{
    writeFile(root() / "t" / "text.txt", "line 1\nline 2");
    writeFile(root() / "t" / "empty.txt", "");
    ASSERT_TRUE(g_resources.addSearchPath(dir("t"), false));

    // The stream starts out with text of its own, and none of it may come before the file's first
    // line.
    std::stringstream stream("old");
    g_resources.readFileStream("/text.txt", stream);
    std::string line;
    std::getline(stream, line);
    EXPECT_EQ(line, "line 1");

    std::stringstream empty;
    g_resources.readFileStream("/empty.txt", empty);
    // The end-of-file flag is already set although the test has read nothing, so a caller that
    // loops until eof does not enter the loop.
    EXPECT_TRUE(empty.eof());

    // The message names the resolved path, so the leading slash appears although the caller left
    // it out.
    const std::string message = thrownMessage([] { g_resources.readFileContents("missing.txt"); });
    EXPECT_EQ(message.rfind("unable to open file '/missing.txt': ", 0), 0u) << message;
    const std::string open = thrownMessage([] { g_resources.openFile("/missing.txt"); });
    EXPECT_EQ(open.rfind("unable to open file '/missing.txt': ", 0), 0u) << open;
}

TEST_F(ResourceManagerTest, ListingsOfTheTreeAreSorted)
{
    for (const char* file : {"m/b.txt", "m/a.txt", "m/sub/c.txt", "m/sub/inner/d.txt", "m/ab"})
        writeFile(root() / "one" / file, "");
    writeFile(root() / "two" / "m" / "a.txt", "");
    writeFile(root() / "two" / "m" / "Z.txt", "");
    ASSERT_TRUE(g_resources.addSearchPath(dir("one"), false));
    ASSERT_TRUE(g_resources.addSearchPath(dir("two"), false));

    // The order is by byte value: 'Z' comes before 'a', and 'a.txt' before 'ab' because '.' is
    // less than 'b'. a.txt lies in both mounts but is listed once.
    EXPECT_EQ(g_resources.listDirectoryFiles("/m"), (std::vector<std::string>{"Z.txt", "a.txt", "ab", "b.txt", "sub"}));
    EXPECT_EQ(g_resources.listDirectoryFiles("/m", true), (std::vector<std::string>{"/m/Z.txt", "/m/a.txt", "/m/ab", "/m/b.txt", "/m/sub"}));
    // With recursion, sub is replaced by the files below it; without it, sub appears as an entry
    // of its own.
    EXPECT_EQ(g_resources.listDirectoryFiles("/m", true, false, true),
              (std::vector<std::string>{"/m/Z.txt", "/m/a.txt", "/m/ab", "/m/b.txt", "/m/sub/c.txt", "/m/sub/inner/d.txt"}));
    EXPECT_EQ(g_resources.listDirectoryFiles("/", true, false, false), (std::vector<std::string>{"/m"}));
    EXPECT_TRUE(g_resources.listDirectoryFiles("/missing").empty());
}

TEST_F(ResourceManagerTest, RealFileSystemListingsMountEveryVisitedDirectory)
{
    for (const char* file : {"real/a.txt", "real/sub/b.txt"})
        writeFile(root() / file, "");
    const std::string real = dir("real");

    // This call takes a real path and promises no order, so the result is sorted before it is
    // compared.
    auto flat = g_resources.getDirectoryFiles(real, false, false);
    std::sort(flat.begin(), flat.end());
    EXPECT_EQ(flat, (std::vector<std::string>{real + "/a.txt", real + "/sub"}));
    EXPECT_EQ(g_resources.getSearchPaths(), (std::vector<std::string>{real}));

    // With both flags set the listing descends into sub and returns bare file names, without an
    // entry for sub itself.
    auto deep = g_resources.getDirectoryFiles(real, true, true);
    std::sort(deep.begin(), deep.end());
    EXPECT_EQ(deep, (std::vector<std::string>{"a.txt", "b.txt"}));
    // Each visited directory is put at the front: real is recorded a second time, then real/sub
    // goes before it.
    EXPECT_EQ(g_resources.getSearchPaths(), (std::vector<std::string>{real + "/sub", real, real}));
    EXPECT_TRUE(g_resources.getDirectoryFiles(real + "/missing", false, true).empty());
}

TEST_F(ResourceManagerTest, NameHelpers)
{
    writeFile(root() / "t" / "x.txt", "");
    ASSERT_TRUE(g_resources.addSearchPath(dir("t"), false));
    // The real directory is joined with a slash to a virtual path that already starts with one,
    // hence the double slash.
    EXPECT_EQ(g_resources.getRealPath("/x.txt"), dir("t") + "//x.txt");
    // A file that is not found gives back its resolved virtual path instead of an error.
    EXPECT_EQ(g_resources.getRealPath("missing.txt"), "/missing.txt");
    EXPECT_EQ(ResourceManager::getFileName("a/b\\c.png"), "c.png");
    EXPECT_EQ(ResourceManager::getFileName("plain"), "plain");
    EXPECT_TRUE(ResourceManager::isFileType("a.lua", "lua"));
    // The extension is compared with regard to case, and the dot before it is required.
    EXPECT_FALSE(ResourceManager::isFileType("a.LUA", "lua"));
    EXPECT_FALSE(ResourceManager::isFileType("alua", "lua"));
    EXPECT_EQ(ResourceManager::guessFilePath("a", "png"), "a.png");
    // An extension that is already there is not added again.
    EXPECT_EQ(ResourceManager::guessFilePath("a.png", "png"), "a.png");
    EXPECT_TRUE(g_resources.createArchive({{"a", "b"}}).empty());
    EXPECT_TRUE(g_resources.decompressArchive("PK\x03\x04").empty());
}

TEST_F(ResourceManagerTest, FileTimeIsTheRealFilesModificationTime)
{
    writeFile(root() / "t" / "x.txt", "");
    ASSERT_TRUE(g_resources.addSearchPath(dir("t"), false));
    // 2001-09-09 01:46:40 UTC, in 100 ns ticks since 1601.
    const auto unixTime = std::chrono::sys_seconds(std::chrono::seconds(1000000000));
    // The file clock may count from another epoch than the system clock, so the time is converted
    // before it is set.
    fs::last_write_time(root() / "t" / "x.txt", fs::file_time_type::clock::from_sys(unixTime));
    // The first number is the span from 1601 to 1970 in ticks. A second has 10,000,000 ticks, so
    // 1,000,000,000 seconds add 10^16, and the sum is 126444736000000000.
    EXPECT_EQ(g_resources.getFileTime("x.txt"), 116444736000000000LL + 1000000000LL * 10000000LL);
    // A missing file gives 0 and does not throw, so callers have to treat 0 as no time at all.
    EXPECT_EQ(g_resources.getFileTime("missing.txt"), 0);
}
