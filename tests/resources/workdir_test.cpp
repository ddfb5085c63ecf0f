/*
 * Tests how discoverWorkDir finds the directory that holds an entry script and mounts it. The
 * current directory is preferred to the executable's own, and a game_data folder beside the
 * executable is also accepted. The fixture makes the test root the current directory, so a test
 * chooses the outcome by where it puts the script.
 */
#include <string>
#include <vector>

#include <fmt/format.h>
#include <unistd.h>

#include "resourcetest.h"

using namespace resourcetest;

namespace {

// The executable's directory is shared by every test process: each test
// uses its own entry-script name there and removes what it made.
class WorkDirTest : public ResourcesTest
{
protected:
    void SetUp() override
    {
        ResourcesTest::SetUp();
        // The process id separates parallel runs and the test name separates tests within one
        // process.
        m_entry = fmt::format("entry-{}-{}.lua", getpid(), ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::current_path(root());
    }

    void TearDown() override
    {
        // With an error code, remove reports failure instead of throwing, so the base TearDown is
        // still reached.
        std::error_code ignored;
        for (const fs::path& file : m_made) {
            fs::remove(file, ignored);
            fs::remove(file.parent_path(), ignored);  // only when it is empty
        }
        ResourcesTest::TearDown();
    }

    void putEntryBesideExecutable(const std::string& subDir)
    {
        const fs::path file = fs::path(g_resources.getBaseDir()) / subDir / m_entry;
        writeFile(file, "");
        // Recorded because the file lies outside root() and has to be deleted one by one.
        m_made.push_back(file);
    }

    std::string m_entry;
    std::vector<fs::path> m_made;
};

} // namespace

TEST_F(WorkDirTest, CurrentDirectoryWinsOverTheExecutablesDirectory)
{
    writeFile(root() / m_entry, "");
    putEntryBesideExecutable("");
    ASSERT_TRUE(g_resources.discoverWorkDir(m_entry));
    EXPECT_EQ(g_resources.getWorkDir(), root().string() + "/");
    EXPECT_EQ(mountedPaths(), (std::vector<std::string>{root().string() + "/"}));
    EXPECT_TRUE(g_resources.getSearchPaths().empty()) << "the work directory is not a recorded search path";

    // Unmounting it works although the list never held it.
    EXPECT_TRUE(g_resources.removeSearchPath(g_resources.getWorkDir()));
    EXPECT_TRUE(mountedPaths().empty());
}

TEST_F(WorkDirTest, LaterCandidatesAreTriedInOrderAndLosersUnmounted)
{
    // Only game_data gets the script, so a directory tried before it must not remain in
    // mountedPaths().
    putEntryBesideExecutable("game_data");
    ASSERT_TRUE(g_resources.discoverWorkDir(m_entry));
    EXPECT_EQ(g_resources.getWorkDir(), g_resources.getBaseDir() + "/game_data/");
    EXPECT_EQ(mountedPaths(), (std::vector<std::string>{g_resources.getBaseDir() + "/game_data/"}));
}

TEST_F(WorkDirTest, NoCandidateHoldsTheEntryScript)
{
    EXPECT_FALSE(g_resources.discoverWorkDir(m_entry));
    EXPECT_EQ(g_resources.getWorkDir(), "");
    EXPECT_TRUE(mountedPaths().empty());
}
