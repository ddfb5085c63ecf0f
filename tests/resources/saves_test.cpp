// Every file the program saves goes through writeFileContents: a save that
// fails or is cut short by the process's death leaves the old file whole.

#include <chrono>
#include <csignal>
#include <random>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "common/filesizelimit.h"
#include "resourcetest.h"

using namespace resourcetest;

namespace {

class SavesTest : public ResourcesTest
{
protected:
    void SetUp() override
    {
        ResourcesTest::SetUp();
        fs::create_directories(root() / "user");
        ASSERT_TRUE(g_resources.setWriteDir(dir("user")));
    }
};

} // namespace

TEST_F(SavesTest, AFailedSaveKeepsTheOldFileAndLogsTheRealError)
{
    const std::string old(5000, 'o');
    ASSERT_TRUE(g_resources.writeFileContents("settings.kzml", old));

    testing::internal::CaptureStdout();
    {
        FileSizeLimit limit(4096);
        EXPECT_FALSE(g_resources.writeFileContents("settings.kzml", std::string(64 * 1024, 'n')));
    }
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("ERROR: Unable to write file 'settings.kzml': File too large"), std::string::npos) << log;
    EXPECT_TRUE(g_resources.readFileContents("/settings.kzml") == old) << "the old file is replaced";
    EXPECT_EQ(g_resources.listDirectoryFiles("/", false, true, false), (std::vector<std::string>{"settings.kzml"}));

    // Names the archive layer would refuse stay refused.
    testing::internal::CaptureStdout();
    for (const char* name : {"../outside.txt", "a/./b.txt", "c:d.txt", "/"})
        EXPECT_FALSE(g_resources.writeFileContents(name, "x")) << name;
    const std::string refused = testing::internal::GetCapturedStdout();
    EXPECT_NE(refused.find("ERROR: Unable to write file '../outside.txt': "), std::string::npos) << refused;
    EXPECT_FALSE(fs::exists(root() / "outside.txt"));
}

TEST_F(SavesTest, ASaveLoopKilledAtRandomMomentsLeavesTheOldOrTheNewFile)
{
    // Large enough that a kill often lands inside a write.
    const std::string first(1 << 20, 'a');
    std::string second(1 << 19, 'b');
    second.append("end"); // appended: g++ 12 misreads string + literal here as an overflow
    ASSERT_TRUE(g_resources.writeFileContents("settings.kzml", first));

    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delayMicros(0, 20000);
    for (int run = 0; run < 20; ++run) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;) {
                g_resources.writeFileContents("settings.kzml", second);
                g_resources.writeFileContents("settings.kzml", first);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        const std::string contents = readFile(root() / "user" / "settings.kzml");
        ASSERT_TRUE(contents == first || contents == second) << "run " << run << ": " << contents.size() << " bytes";
    }

    // What the killed saves left beside the file goes with the next save.
    ASSERT_TRUE(g_resources.writeFileContents("settings.kzml", second));
    EXPECT_EQ(g_resources.listDirectoryFiles("/", false, true, false), (std::vector<std::string>{"settings.kzml"}));
}

// A settings file kept as a link elsewhere stays a link; the file it names is saved.
TEST_F(SavesTest, ASettingsFileThatIsALinkSavesTheFileItNames)
{
    fs::create_directories(root() / "shared");
    writeFile(root() / "shared" / "settings.kzml", "old");
    fs::create_symlink(root() / "shared" / "settings.kzml", root() / "user" / "settings.kzml");

    ASSERT_TRUE(g_resources.writeFileContents("settings.kzml", "new"));
    EXPECT_TRUE(fs::is_symlink(root() / "user" / "settings.kzml"));
    EXPECT_EQ(readFile(root() / "shared" / "settings.kzml"), "new");
}
