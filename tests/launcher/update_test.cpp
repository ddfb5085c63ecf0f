/*
 * Runs the updater's whole path, from manifest to installed files, against a local HTTP server and
 * checks what is left on disk. The tests also count object requests, since a file judged up to
 * date must cost none, and read the recorded waits and status texts. Objects are stored under the
 * MD5 of their unpacked content, which lets a test serve a wrong body for a right name. Several
 * tests run a second updater on the same folder to see what launcher.cache carries from one run to
 * the next.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "common/filesizelimit.h"
#include "launcher/updater/texts.h"
#include "updaterfixture.h"

namespace launchertest {
namespace {

using vask::Updater;

// Gives only the permission bits, or -1 if stat fails, a value no real mode can have.
int modeOf(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

// The object of a.txt is served normally, yet its old text must stay: one failed download keeps
// the whole set from being installed.
TEST_F(UpdaterTest, ThreeFailedAttemptsWaitAndReplaceNothing)
{
    writeFile(gamePath("a.txt"), "old a");
    writeFile(gamePath("b.txt"), "old b");
    // Before the server: its thread may still run the hook, which reads
    // it, while the test ends.
    const std::string broken = md5Hex("new b");
    UpdateServer server;
    const std::vector<FileSpec> files = {{"a.txt", "new a"}, {"b.txt", "new b"}, {"c/c.txt", "new c"}};
    serveFiles(server, files);
    // Returning false lets the server answer as usual; returning true tells it that the hook has
    // dealt with the request. Only the object of b.txt has this digest in its path.
    server.setHook([&](LoopbackConnection& connection, const std::string& path) {
        if (path.find(broken) == std::string::npos)
            return false;
        connection.reset();
        return true;
    });
    Updater updater = makeUpdater({server.base()});
    updater.Workers = 1;
    const std::string message = run(updater);
    EXPECT_EQ(message.rfind("falha ao baixar b.txt: GET ", 0), 0u) << message;
    // The wait grows by 700 ms with each failed attempt. The fixture only records the waits, so
    // the test does not spend these 4.2 seconds.
    EXPECT_EQ(sleeps(), (std::vector<int>{700, 1400, 2100}));
    // Objects lie in folders named after the first two digits of their digest.
    EXPECT_EQ(server.hits("/launcher/objects/" + broken.substr(0, 2) + "/" + broken), 3);
    EXPECT_EQ(readFile(gamePath("a.txt")), "old a");
    EXPECT_EQ(readFile(gamePath("b.txt")), "old b");
    EXPECT_FALSE(std::filesystem::exists(gamePath("c/c.txt")));
    EXPECT_TRUE(filesEndingWith(".vasktmp").empty());
}

TEST_F(UpdaterTest, EveryKindOfBadObjectCountsAsAFailedAttempt)
{
    struct Case
    {
        const char* name;
        std::string body;
        // Only the start of the message, because the text after the last colon may hold further
        // detail from the unpacking.
        std::string error;
    };
    const std::string content = "the real content";
    // "the fake content" has the same 16 characters in length as the real one, so only the digest
    // can tell them apart. The next two are valid gzip of 17 and 8 bytes, and the last loses its
    // end after 20 bytes of the packed stream.
    const std::vector<Case> cases = {
        {"not gzip", "plain text", "falha ao baixar f.txt: arquivo compactado inválido: "},
        {"empty", "", "falha ao baixar f.txt: arquivo compactado inválido: EOF"},
        {"other content", gzip("the fake content"), "falha ao baixar f.txt: arquivo corrompido no download"},
        {"too long", gzip(content + "!"), "falha ao baixar f.txt: arquivo corrompido no download"},
        {"too short", gzip("the real"), "falha ao baixar f.txt: arquivo corrompido no download"},
        {"cut short", gzip(content).substr(0, 20), "falha ao baixar f.txt: unexpected EOF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateServer server;
        server.setManifest(manifestJson({{"f.txt", content}}));
        server.setObject(md5Hex(content), c.body);
        Updater updater = makeUpdater({server.base()});
        const std::string message = run(updater);
        EXPECT_EQ(message.substr(0, c.error.size()), c.error) << message;
        // Bad content is fetched again just like a broken connection, three times in all.
        EXPECT_EQ(server.objectHits(), 3);
        EXPECT_FALSE(std::filesystem::exists(gamePath("f.txt")));
        EXPECT_TRUE(filesEndingWith(".vasktmp").empty());
    }
}

TEST_F(UpdaterTest, ADownloadStopsAsSoonAsItPassesTheEntrysSize)
{
    // 64 MiB of zeros in a small object, listed as one byte: unpacking it
    // whole would pass the process's 4 MiB file limit.
    const std::string content = "z";
    UpdateServer server;
    server.setManifest(manifestJson({{"bomb", content}}));
    server.setObject(md5Hex(content), gzip(std::string(64 << 20, '\0')));
    Updater updater = makeUpdater({server.base()});
    FileSizeLimit limit(4 << 20);
    // The message is the one for wrong content, not for a failed write, which shows that unpacking
    // stopped before the 4 MiB limit was reached.
    EXPECT_EQ(run(updater), "falha ao baixar bomb: arquivo corrompido no download");
}

TEST_F(UpdaterTest, ASecondRunAsksForNoObject)
{
    UpdateServer server;
    std::vector<FileSpec> files;
    // Sixty files take the check past 50, one of the counts whose status text is looked for below.
    // Each content differs, so each file has its own object.
    for (int i = 0; i < 60; ++i)
        files.push_back({"data/file" + std::to_string(i) + ".txt", "content " + std::to_string(i)});
    serveFiles(server, files, "\"delete\":[\"gone.txt\"]");
    writeFile(gamePath("gone.txt"), "remove me");
    Updater first = makeUpdater({server.base()});
    ASSERT_EQ(run(first), "");
    EXPECT_EQ(server.objectHits(), 60);
    EXPECT_FALSE(std::filesystem::exists(gamePath("gone.txt")));
    for (const FileSpec& file : files)
        EXPECT_EQ(readFile(gamePath(file.path)), file.content);
    const std::vector<std::string> seen = statuses();
    EXPECT_NE(std::find(seen.begin(), seen.end(), "Verificando arquivos... 0 de 60"), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "Verificando arquivos... 50 de 60"), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "Instalando os arquivos..."), seen.end());
    // The sixty texts add up to 590 bytes (10 of 9 bytes and 50 of 10), which shows as 0,0 MB.
    EXPECT_NE(std::find(seen.begin(), seen.end(), "Baixando 60 de 60 arquivos (0,0 MB de 0,0 MB)"), seen.end());
    EXPECT_EQ(progress().back(), 1.0);
    EXPECT_TRUE(std::filesystem::exists(gamePath("launcher.cache")));

    Updater second = makeUpdater({server.base()});
    ASSERT_EQ(run(second), "");
    // The server counts over both runs, so an unchanged 60 means the second one fetched nothing.
    EXPECT_EQ(server.objectHits(), 60);
    EXPECT_TRUE(filesEndingWith(".vasktmp").empty());
}

TEST_F(UpdaterTest, ACachedDigestIsTrustedWhileSizeAndTimeStay)
{
    UpdateServer server;
    serveFiles(server, {{"a.txt", "aaaa"}, {"b.txt", "bbbb"}});
    Updater first = makeUpdater({server.base()});
    ASSERT_EQ(run(first), "");
    // Writing the file again would give it a new time, so the old one is kept to be put back.
    const auto stamp = std::filesystem::last_write_time(gamePath("a.txt"));
    // The same size and time: the cache's digest stands, the file is not read.
    writeFile(gamePath("a.txt"), "AAAA");
    std::filesystem::last_write_time(gamePath("a.txt"), stamp);
    // Another time: read again, found changed, fetched.
    writeFile(gamePath("b.txt"), "BBBB");
    Updater second = makeUpdater({server.base()});
    ASSERT_EQ(run(second), "");
    EXPECT_EQ(readFile(gamePath("a.txt")), "AAAA");
    EXPECT_EQ(readFile(gamePath("b.txt")), "bbbb");
    // Two objects in the first run and only b.txt in the second.
    EXPECT_EQ(server.objectHits(), 3);
}

TEST_F(UpdaterTest, ABrokenCacheIsTakenAsEmptyAndWrittenAgain)
{
    writeFile(gamePath("launcher.cache"), "{not json");
    writeFile(gamePath("a.txt"), "aaaa");
    UpdateServer server;
    serveFiles(server, {{"a.txt", "aaaa"}});
    Updater updater = makeUpdater({server.base()});
    ASSERT_EQ(run(updater), "");
    // Without a usable cache the file itself is read, and its digest matches the manifest, so
    // there is nothing to fetch.
    EXPECT_EQ(server.objectHits(), 0);
    const std::string cache = readFile(gamePath("launcher.cache"));
    // The comparison stops before the value of "t", the file's time, which differs from run to
    // run.
    EXPECT_EQ(cache.rfind("{\"a.txt\":{\"m\":\"" + md5Hex("aaaa") + "\",\"s\":4,\"t\":", 0), 0u) << cache;
}

TEST_F(UpdaterTest, KeptFilesAreOnlyFetchedWhenMissing)
{
    writeFile(gamePath("settings.ini"), "the user's own");
    UpdateServer server;
    // The 1 marks an entry as kept: a file already there stays whatever its content, and a missing
    // one is installed as usual.
    serveFiles(server, {{"settings.ini", "defaults", 1}, {"fresh.ini", "defaults too", 1}});
    Updater updater = makeUpdater({server.base()});
    ASSERT_EQ(run(updater), "");
    EXPECT_EQ(readFile(gamePath("settings.ini")), "the user's own");
    EXPECT_EQ(readFile(gamePath("fresh.ini")), "defaults too");
    EXPECT_EQ(server.objectHits(), 1);
}

TEST_F(UpdaterTest, TheDeleteListSparesListedPathsInAnyCaseFoldersAndTheUnsafe)
{
    writeFile(gamePath("Data/Map.dat"), "listed in another case");
    writeFile(gamePath("old.dat"), "goes");
    writeFile(gamePath("folder/inside"), "stays");
    // This lies next to the game folder, exactly where "../outside" in the delete list would lead.
    writeFile(m_dir.file("outside"), "stays");
    UpdateServer server;
    // Of the five paths only old.dat may go. The first matches a listed file when case is ignored,
    // "folder" is a directory, "../outside" leaves the game folder, and missing.dat must not make
    // the run fail.
    serveFiles(server, {{"data/map.dat", "map"}},
               "\"delete\":[\"Data/Map.dat\",\"old.dat\",\"folder\",\"../outside\",\"missing.dat\"]");
    Updater updater = makeUpdater({server.base()});
    ASSERT_EQ(run(updater), "");
    EXPECT_EQ(readFile(gamePath("Data/Map.dat")), "listed in another case");
    EXPECT_EQ(readFile(gamePath("data/map.dat")), "map");
    EXPECT_FALSE(std::filesystem::exists(gamePath("old.dat")));
    EXPECT_EQ(readFile(gamePath("folder/inside")), "stays");
    EXPECT_EQ(readFile(m_dir.file("outside")), "stays");
}

TEST_F(UpdaterTest, AFolderWhereAFileBelongsStopsTheRun)
{
    std::filesystem::create_directories(gamePath("a.txt"));
    UpdateServer server;
    serveFiles(server, {{"a.txt", "a"}});
    Updater updater = makeUpdater({server.base()});
    EXPECT_EQ(run(updater), "existe uma pasta no lugar do arquivo a.txt");
    // The folder is noticed while the files are checked, before any download begins.
    EXPECT_EQ(server.objectHits(), 0);
}

TEST_F(UpdaterTest, AFailingRenameKeepsTheEarlierFilesAndNamesTheFileInUse)
{
    UpdateServer server;
    serveFiles(server, {{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}});
    Updater updater = makeUpdater({server.base()});
    // Just before the install a folder takes b.txt's place.
    const auto report = updater.CB.Status;
    // Wraps the fixture's callback instead of replacing it, so the status texts are still
    // recorded. A file cannot be renamed onto a folder, so installing b.txt fails each time it is
    // tried.
    updater.CB.Status = [&](const std::string& text) {
        report(text);
        if (text == "Instalando os arquivos...")
            writeFile(gamePath("b.txt/held"), "x");
    };
    ASSERT_FALSE(updater.FetchManifest());
    // Called directly rather than through run(), which would hand back only the message and lose
    // fileInUse().
    const vask::Error error = updater.Update();
    ASSERT_NE(error.fileInUse(), nullptr);
    EXPECT_EQ(error.fileInUse()->Path, "b.txt");
    EXPECT_EQ(error.message(), "O arquivo \"b.txt\" está em uso. Feche o jogo e clique em Tentar de novo.");
    // The parentheses matter: this is five waits of 300 ms, while braces would make a list of the
    // two numbers 5 and 300.
    EXPECT_EQ(sleeps(), (std::vector<int>(5, 300)));
    // The files are installed in the manifest's order. What came before the failure stays, what
    // comes after is not installed, and the temporary files of both b.txt and c.txt are removed.
    EXPECT_EQ(readFile(gamePath("a.txt")), "a");
    EXPECT_FALSE(std::filesystem::exists(gamePath("c.txt")));
    EXPECT_TRUE(filesEndingWith(".vasktmp").empty());
}

TEST_F(UpdaterTest, TheGamesExecutableIsInstalledRunnable)
{
    UpdateServer server(&testIdentity());
    serveFiles(server, {{"bin/game", "#!/bin/sh\n"}, {"data.txt", "d"}}, "\"exe\":\"bin/game\"");
    Updater updater = makeUpdater({server.base()});
    ASSERT_EQ(run(updater), "");
    // The manifest's "exe" takes the place of the ExeName that the fixture set.
    EXPECT_EQ(updater.gameExe(), "bin/game");
    EXPECT_EQ(modeOf(gamePath("bin/game")), 0755);
    // True unless all three execute bits are set: 0644 & 0111 is 0. A missing file fails the check
    // too, because -1 & 0111 is 0111.
    EXPECT_NE(modeOf(gamePath("data.txt")) & 0111, 0111);
}

TEST_F(UpdaterTest, APlainManifestLeavesTheGamesExecutableAsItIs)
{
    writeFile(gamePath("Vask Doriruz"), "the installed game");
    UpdateServer server;
    // The manifest touches the fixture's ExeName in three ways: it lists other content for it,
    // names another program as "exe" and asks for its deletion. None may take effect, while
    // data.txt is installed as usual.
    serveFiles(server, {{"Vask Doriruz", "another program"}, {"bin/other", "x"}, {"data.txt", "d"}},
               "\"exe\":\"bin/other\",\"delete\":[\"Vask Doriruz\"]");
    Updater updater = makeUpdater({server.base()});
    ASSERT_EQ(run(updater), "");
    EXPECT_FALSE(updater.trusted());
    EXPECT_EQ(updater.gameExe(), "Vask Doriruz");
    EXPECT_EQ(readFile(gamePath("Vask Doriruz")), "the installed game");
    EXPECT_EQ(readFile(gamePath("data.txt")), "d");
    EXPECT_FALSE(logs().empty());
}

TEST(Megabytes, UseADecimalComma)
{
    // A megabyte is 1048576 bytes here, and 1572864 is one and a half of them.
    EXPECT_EQ(vask::mb(1572864), "1,5 MB");
    EXPECT_EQ(vask::mb(0), "0,0 MB");
    EXPECT_EQ(vask::mb(52428800), "50,0 MB");
}

} // namespace
} // namespace launchertest

namespace launchertest {
namespace {

TEST_F(UpdaterTest, LeftoverTemporaryFilesGoBeforeTheFilesAreChecked)
{
    writeFile(gamePath("a.txt"), "a");
    writeFile(gamePath("a.txt.vasktmp"), "half of an old download");
    writeFile(gamePath("deep/er/b.txt.vasktmp"), "another");
    // No entry named "unlisted" exists, so this file stays: the names to clean come from the
    // manifest, not from a search for the suffix.
    writeFile(gamePath("unlisted.vasktmp"), "not ours to judge");
    UpdateServer server;
    serveFiles(server, {{"a.txt", "a"}, {"deep/er/b.txt", "b"}});
    Updater updater = makeUpdater({server.base()});
    ASSERT_EQ(run(updater), "");
    // a.txt is already right and needs no download, so its leftover goes even when no new
    // temporary file would take its place.
    EXPECT_FALSE(std::filesystem::exists(gamePath("a.txt.vasktmp")));
    EXPECT_FALSE(std::filesystem::exists(gamePath("deep/er/b.txt.vasktmp")));
    EXPECT_TRUE(std::filesystem::exists(gamePath("unlisted.vasktmp")));
    EXPECT_EQ(readFile(gamePath("deep/er/b.txt")), "b");
    EXPECT_EQ(server.objectHits(), 1);
}

TEST_F(UpdaterTest, ACacheWrittenInAnyJsonLayoutIsRead)
{
    // Differs from the cached digest on purpose: if the file were read, it would be found changed
    // and fetched.
    writeFile(gamePath("a.txt"), "AAAA");
    // The file system's own time, read as the updater reads it.
    struct stat st;
    ASSERT_EQ(::stat(gamePath("a.txt").c_str(), &st), 0);
    // Nanoseconds in one whole number: 2 s and 5 ns give 2000000005.
    const long long modified = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    // Extra spaces, another order of keys and a capital "S" must all be accepted.
    writeFile(gamePath("launcher.cache"), "{\n  \"a.txt\" : { \"t\" : " + std::to_string(modified) + ", \"S\" : 4, \"m\" : \"" + md5Hex("aaaa")
                                              + "\" }\n}\n");
    UpdateServer server;
    serveFiles(server, {{"a.txt", "aaaa"}});
    Updater updater = makeUpdater({server.base()});
    ASSERT_EQ(run(updater), "");
    // The cached digest stood for the file: it was not fetched.
    EXPECT_EQ(server.objectHits(), 0);
    EXPECT_EQ(readFile(gamePath("a.txt")), "AAAA");
    // The cache is written back in its own compact form, with the keys in the order m, s, t.
    EXPECT_EQ(readFile(gamePath("launcher.cache")),
              "{\"a.txt\":{\"m\":\"" + md5Hex("aaaa") + "\",\"s\":4,\"t\":" + std::to_string(modified) + "}}");
}

} // namespace
} // namespace launchertest

namespace launchertest {
namespace {

TEST_F(UpdaterTest, TheCacheFollowsTheManifestAndTheFiles)
{
    UpdateServer server;
    serveFiles(server, {{"a.txt", "aaaa"}, {"b.txt", "bbbb"}});
    Updater first = makeUpdater({server.base()});
    ASSERT_EQ(run(first), "");
    const std::string both = readFile(gamePath("launcher.cache"));
    EXPECT_NE(both.find("\"b.txt\""), std::string::npos);
    // Nothing changed: the same text.
    Updater again = makeUpdater({server.base()});
    ASSERT_EQ(run(again), "");
    // Comparing the whole text also requires the entries to come out in the same order each time.
    EXPECT_EQ(readFile(gamePath("launcher.cache")), both);
    // A file that left the manifest leaves the cache.
    serveFiles(server, {{"a.txt", "aaaa"}});
    Updater fewer = makeUpdater({server.base()});
    ASSERT_EQ(run(fewer), "");
    const std::string one = readFile(gamePath("launcher.cache"));
    EXPECT_EQ(one.find("\"b.txt\""), std::string::npos) << one;
    EXPECT_NE(one.find("\"a.txt\""), std::string::npos) << one;
    // A file touched since keeps its digest under its new time.
    std::filesystem::last_write_time(gamePath("a.txt"), std::filesystem::last_write_time(gamePath("a.txt")) + std::chrono::seconds(5));
    Updater touched = makeUpdater({server.base()});
    ASSERT_EQ(run(touched), "");
    EXPECT_NE(readFile(gamePath("launcher.cache")), one);
    // Both hits come from the first run. The touched a.txt is read again, but its digest still
    // matches.
    EXPECT_EQ(server.objectHits(), 2);
}

} // namespace
} // namespace launchertest
