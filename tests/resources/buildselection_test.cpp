/*
 * Checks how the program picks among several builds of itself in one directory, starts the newest
 * and deletes the rest. The builds are small shell scripts with chosen modification times, and a
 * started one leaves a record of its arguments. The tests then judge by two traces: which files
 * are still present and which records exist.
 */
#include <chrono>
#include <cstdint>
#include <string>

#include "common/waitfor.h"
#include "resources/buildselection.h"
#include "resourcetest.h"

using namespace resourcetest;

namespace {

class BuildSelectionTest : public ResourcesTest
{
protected:
    // An executable shell script that records its arguments, one a line.
    fs::path makeBuild(const std::string& name, int64_t unixSeconds, bool executable = true)
    {
        // The record goes beside the install directory, not into it, so it cannot be taken for a
        // build.
        const fs::path file = root() / "install" / name;
        writeFile(file, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + (root() / ("started-" + name)).string() + "\"\n");
        fs::permissions(file, executable ? fs::perms(0755) : fs::perms(0644));
        // Set last, because writing the file would replace the time with the current one.
        setTime(file, unixSeconds);
        return file;
    }

    static void setTime(const fs::path& file, int64_t unixSeconds)
    {
        // The file clock may count from another epoch than the system clock, so the time is
        // converted.
        fs::last_write_time(file, fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(unixSeconds))));
    }

    // What the started build received, once it has written its last line.
    std::string waitForStart(const std::string& name)
    {
        const fs::path record = root() / ("started-" + name);
        std::string text;
        // The script runs as a process of its own, so its record may be missing or half written at
        // first. Callers must therefore pass "last" as the final argument.
        waitFor([&] {
            text = readFile(record);
            return text.ends_with("last\n");
        });
        return text;
    }

    bool started(const std::string& name) const { return fs::exists(root() / ("started-" + name)); }
    bool present(const std::string& name) const { return fs::exists(root() / "install" / name); }
};

} // namespace

TEST_F(BuildSelectionTest, BuildKeys)
{
    // The key drops directory, extension and trailing number groups and lowers the case. A suffix
    // that is not purely digits, such as "-2x" or a bare "-", stays part of the key.
    EXPECT_EQ(resources::buildKey("/x/Korvalin-1700000000"), "korvalin");
    EXPECT_EQ(resources::buildKey("/x/korvalin"), "korvalin");
    EXPECT_EQ(resources::buildKey("/x/korvalin.bin"), "korvalin");
    EXPECT_EQ(resources::buildKey("/x/korvalin-5-1700000000.bin"), "korvalin");
    EXPECT_EQ(resources::buildKey("/x/korvalin-server"), "korvalin-server");
    EXPECT_EQ(resources::buildKey("/x/korvalin-server-17"), "korvalin-server");
    EXPECT_EQ(resources::buildKey("/x/korvalin-2x"), "korvalin-2x");
    EXPECT_EQ(resources::buildKey("/x/korvalin-"), "korvalin-");
    EXPECT_EQ(resources::buildFileName("/x/korvalin", 1700000000), "korvalin-1700000000");
    // The number is added before the extension and an older number is kept; buildKey strips both
    // again.
    EXPECT_EQ(resources::buildFileName("/x/korvalin-5.bin", 7), "korvalin-5-7.bin");
}

TEST_F(BuildSelectionTest, StartsTheNewestBuildAndDeletesTheOthers)
{
    // The modification time decides, not the number in the name. Of the real candidates, at 1000,
    // 2000 and 3000, the last wins, although unrelated files are newer.
    const fs::path own = makeBuild("korvalin", 1000);
    makeBuild("korvalin-100", 2000);
    makeBuild("Korvalin-300", 3000);                // letter case does not matter
    makeBuild("korvalin-400", 4000, false);         // not executable: no build
    makeBuild("korvalin.sh", 5000);                 // another extension: another program
    makeBuild("korvalin-server", 6000);             // another program of the same stem
    // Older than all the others, so it would be deleted if it counted as a build of this program.
    makeBuild("korvalin-tools", 500);
    fs::create_directories(root() / "install" / "korvalin-dir");

    // Spaces, quotes and a dollar sign must arrive unchanged, which shows that no shell expands
    // the arguments.
    EXPECT_TRUE(resources::launchNewestBuild(own, {"--first arg", "with \"quotes\"", "$HOME", "last"}));
    EXPECT_EQ(waitForStart("Korvalin-300"), "--first arg\nwith \"quotes\"\n$HOME\nlast\n");

    EXPECT_TRUE(present("korvalin")) << "the running executable is never deleted";
    EXPECT_TRUE(present("Korvalin-300"));
    EXPECT_FALSE(present("korvalin-100"));
    EXPECT_TRUE(present("korvalin-400"));
    EXPECT_TRUE(present("korvalin.sh"));
    EXPECT_TRUE(present("korvalin-server"));
    EXPECT_TRUE(present("korvalin-tools"));
    EXPECT_FALSE(started("korvalin-server"));
    EXPECT_TRUE(present("korvalin-dir"));
    EXPECT_FALSE(started("korvalin.sh"));
    EXPECT_FALSE(started("korvalin"));
}

TEST_F(BuildSelectionTest, RunningExecutableWinsTiesAndWhenNewest)
{
    const fs::path own = makeBuild("korvalin-5", 1000);
    // Same time as the running build and a higher number, yet it loses the tie and is deleted.
    makeBuild("korvalin-6", 1000);
    makeBuild("korvalin-1", 900);
    EXPECT_FALSE(resources::launchNewestBuild(own, {}));
    EXPECT_TRUE(present("korvalin-5"));
    EXPECT_FALSE(present("korvalin-6"));
    EXPECT_FALSE(present("korvalin-1"));
    EXPECT_FALSE(started("korvalin-6"));
}

TEST_F(BuildSelectionTest, BuildThatCannotStartLetsTheProgramGoOn)
{
    const fs::path own = makeBuild("korvalin", 1000);
    const fs::path broken = root() / "install" / "korvalin-2";
    // Length 18 takes in the terminating zero. The content is neither a script nor a program the
    // system can execute, but its time of 2000 makes it the first choice.
    writeFile(broken, std::string("\x7f\x01\x02 not a program", 18));
    fs::permissions(broken, fs::perms(0755));
    setTime(broken, 2000);
    EXPECT_FALSE(resources::launchNewestBuild(own, {}));
    EXPECT_TRUE(present("korvalin"));
}
