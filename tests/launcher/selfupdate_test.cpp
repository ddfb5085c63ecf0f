/*
 * Tests how the launcher replaces its own file, running the updater against a local HTTP server
 * with an old launcher already in the game folder. Each test serves a manifest with a separate
 * entry for the launcher, calls FetchManifest and then SelfUpdate, and checks the file on disk.
 * SelfUpdate reports a finished replacement as a special error value, so a false result means that
 * nothing was replaced. Only a manifest from a server built with the test identity may change the
 * launcher.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "updaterfixture.h"

namespace launchertest {
namespace {

using vask::Updater;

class SelfUpdateTest : public UpdaterTest
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(game());
        // The text decides whether an entry counts as new: an entry made from "launcher 1.1.0"
        // matches this file, any other text does not.
        writeFile(self(), "launcher 1.1.0");
        ::chmod(self().c_str(), 0755);
    }
    std::string self() const { return gamePath("Vask Launcher"); }
    std::string launcherEntry(const std::string& content) const { return entryJson({"Vask Launcher", content}); }
};

TEST_F(SelfUpdateTest, ANewLauncherReplacesTheOldOneWhichTheNextRunRemoves)
{
    UpdateServer server(&testIdentity());
    // serveFiles provides no object for the launcher's entry, so the new launcher's content has to
    // be added by hand.
    server.addObject("launcher 1.2.0");
    serveFiles(server, {{"Vask Launcher", "ignored here"}, {"a.txt", "a"}}, "", launcherEntry("launcher 1.2.0"));
    Updater updater = makeUpdater({server.base()});
    updater.SelfPath = self();
    // Nothing is left over yet, and the launcher must survive this call to become the ".old" file
    // below.
    updater.CleanLeftovers();
    ASSERT_FALSE(updater.FetchManifest());
    EXPECT_TRUE(updater.SelfUpdate().is(vask::selfUpdateSignal()));
    EXPECT_EQ(readFile(self()), "launcher 1.2.0");
    EXPECT_EQ(readFile(self() + ".old"), "launcher 1.1.0");
    struct stat st;
    ASSERT_EQ(::stat(self().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    const std::vector<std::string> seen = statuses();
    EXPECT_NE(std::find(seen.begin(), seen.end(), "Atualizando o launcher..."), seen.end());

    // The restarted launcher: the leftovers go, nothing to replace, and
    // Update leaves its own file alone although "files" lists it.
    Updater next = makeUpdater({server.base()});
    next.SelfPath = self();
    next.CleanLeftovers();
    EXPECT_FALSE(std::filesystem::exists(self() + ".old"));
    ASSERT_FALSE(next.FetchManifest());
    // The installed file now matches the entry, so no second signal comes.
    EXPECT_FALSE(next.SelfUpdate());
    ASSERT_FALSE(next.Update());
    EXPECT_EQ(readFile(self()), "launcher 1.2.0");
    EXPECT_EQ(readFile(gamePath("a.txt")), "a");
}

TEST_F(SelfUpdateTest, APlainBaseManifestWithAnotherLauncherChangesNothing)
{
    UpdateServer server;
    // The object is there to be fetched, so zero hits mean it was never asked for.
    server.addObject("launcher 6.6.6");
    serveFiles(server, {{"a.txt", "a"}}, "", launcherEntry("launcher 6.6.6"));
    Updater updater = makeUpdater({server.base()});
    updater.SelfPath = self();
    ASSERT_FALSE(updater.FetchManifest());
    EXPECT_FALSE(updater.SelfUpdate());
    EXPECT_EQ(readFile(self()), "launcher 1.1.0");
    EXPECT_FALSE(std::filesystem::exists(self() + ".old"));
    EXPECT_EQ(server.objectHits(), 0);
    // The refusal shows up in the log, not as an error.
    EXPECT_FALSE(logs().empty());
}

TEST_F(SelfUpdateTest, TheSameLauncherOrNoneIsLeftAlone)
{
    UpdateServer server(&testIdentity());
    serveFiles(server, {{"a.txt", "a"}}, "", launcherEntry("launcher 1.1.0"));
    Updater updater = makeUpdater({server.base()});
    updater.SelfPath = self();
    ASSERT_FALSE(updater.FetchManifest());
    EXPECT_FALSE(updater.SelfUpdate());
    EXPECT_EQ(server.objectHits(), 0);

    // SelfPath stays unset here, which also makes SelfUpdate do nothing.
    Updater without = makeUpdater({server.base()});
    ASSERT_FALSE(without.FetchManifest());
    EXPECT_FALSE(without.SelfUpdate());
}

TEST_F(SelfUpdateTest, AFailedDownloadLeavesTheLauncherAsItWas)
{
    UpdateServer server(&testIdentity());
    serveFiles(server, {{"a.txt", "a"}}, "", launcherEntry("launcher 1.2.0"));
    Updater updater = makeUpdater({server.base()});
    updater.SelfPath = self();
    ASSERT_FALSE(updater.FetchManifest());
    EXPECT_EQ(updater.SelfUpdate().message(), "falha ao atualizar o launcher: o servidor respondeu 404 Not Found");
    EXPECT_EQ(readFile(self()), "launcher 1.1.0");
    // The 404 counts as a hit, and the request is not repeated.
    EXPECT_EQ(server.objectHits(), 1);
}

TEST_F(SelfUpdateTest, WithoutItsOwnPathTheLauncherIsAFileLikeAnyOther)
{
    UpdateServer server(&testIdentity());
    serveFiles(server, {{"Vask Launcher", "launcher 1.2.0"}}, "", launcherEntry("launcher 1.2.0"));
    Updater updater = makeUpdater({server.base()});
    ASSERT_FALSE(updater.FetchManifest());
    EXPECT_FALSE(updater.SelfUpdate());
    // With SelfPath unset, Update has no file to leave out, so it installs the launcher from
    // "files".
    ASSERT_FALSE(updater.Update());
    EXPECT_EQ(readFile(self()), "launcher 1.2.0");
}

} // namespace
} // namespace launchertest
