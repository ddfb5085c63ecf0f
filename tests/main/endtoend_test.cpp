#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "clientprocess.h"
#include "common/files.h"
#include "common/tempdir.h"

// The client as a user runs it: work directories of modules, settings that
// outlive a run, and the bundled sample work directory.

namespace {

const std::map<std::string, std::string> SilentAudio{{"ALSOFT_DRIVERS", "null"}};

std::string descriptor(const std::string& name, int priority, const std::string& extra = {})
{
    return "Module\n  name: " + name + "\n  autoload: true\n  autoload-priority: " + std::to_string(priority) +
           "\n  scripts: [" + name + "]\n" + extra;
}

// A module folder at the root of the work directory whose script says it ran.
void writeModule(const TempDir& dir, const std::string& name, int priority, const std::string& extra = {})
{
    writeFile(dir.path() / name / (name + ".kzmod"), descriptor(name, priority, extra));
    writeFile(dir.path() / name / (name + ".lua"), "event('loaded " + name + "')\n");
}

const std::string EventHelper = "function event(text) g_logger.info('EVENT ' .. text) end\n";

TEST(Modules, AutoLoadFollowsPrioritiesAndDependenciesAndReportsAMissingOne)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";
    TempDir dir("korvalin-e2e");
    // "top" comes first by priority but needs "base", which is loaded before
    // it; "base" is not loaded twice at its own turn.
    writeModule(dir, "top", 10, "  dependencies: [base]\n");
    writeModule(dir, "broken", 20, "  dependencies: [absent]\n");
    writeModule(dir, "base", 50);
    writeModule(dir, "late", 100);
    writeModule(dir, "beyond", 5000);
    writeFile(dir.path() / "init.lua", EventHelper + R"(
g_modules.discoverModules()
g_modules.autoLoadModules(1000)
for _, name in ipairs({"base", "top", "broken", "late", "beyond"}) do
  event(name .. " loaded=" .. tostring(g_modules.getModule(name):isLoaded()))
end
g_app.onRun = function() g_app.exit() end
)");

    ClientProcess client(dir.path(), {}, SilentAudio);
    ASSERT_EQ(client.wait(), 0) << client.output();
    const std::string output = client.output();
    const std::vector<std::string> expected{"loaded base",       "loaded top",         "loaded late",
                                            "base loaded=true",  "top loaded=true",    "broken loaded=false",
                                            "late loaded=true",  "beyond loaded=false"};
    EXPECT_EQ(events(output), expected) << output;
    EXPECT_NE(output.find("\nERROR: Unable to load module 'broken': dependency 'absent' was not found\n"),
              std::string::npos)
        << output;
}

TEST(Settings, ValuesWrittenInOneRunAreReadInTheNext)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";
    TempDir dir("korvalin-e2e");
    // The settings file is saved by the client's shutdown, not by the script.
    writeFile(dir.path() / "init.lua", EventHelper + R"(
g_resources.setWriteDir(g_resources.getWorkDir())
g_configs.loadSettings("/settings.kzml")
local settings = g_configs.getSettings()
local runs = tonumber(settings:getValue("runs")) or 0
event("runs before " .. runs .. ", name '" .. settings:getValue("playerName") .. "'" ..
      ", list " .. table.concat(settings:getList("servers"), "|"))
settings:setValue("runs", tostring(runs + 1))
settings:setValue("playerName", "Ana Maria")
settings:setList("servers", {"one.example:7171", "two.example:7172"})
g_app.onRun = function() g_app.exit() end
)");

    const std::vector<std::vector<std::string>> expected{
        {"runs before 0, name '', list "},
        {"runs before 1, name 'Ana Maria', list one.example:7171|two.example:7172"},
        {"runs before 2, name 'Ana Maria', list one.example:7171|two.example:7172"}};
    for (const auto& runEvents : expected) {
        ClientProcess client(dir.path(), {}, SilentAudio);
        ASSERT_EQ(client.wait(), 0) << client.output();
        EXPECT_EQ(events(client.output()), runEvents) << client.output();
    }
    EXPECT_NE(readFile(dir.path() / "settings.kzml").find("runs: 3"), std::string::npos)
        << readFile(dir.path() / "settings.kzml");
}

TEST(Settings, EncryptedValuesAreStoredSealedAndOpenInTheNextRun)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";
    TempDir dir("korvalin-e2e");
    writeFile(dir.path() / "init.lua", EventHelper + R"(
g_resources.setWriteDir(g_resources.getWorkDir())
g_configs.loadSettings("/settings.kzml")
local settings = g_configs.getSettings()
local sealed = settings:getValue("password")
if sealed == "" then
  settings:setValue("password", g_crypt.encrypt("open sesame"))
  event("sealed")
else
  event("opened '" .. g_crypt.decrypt(sealed) .. "'")
end
g_app.onRun = function() g_app.exit() end
)");

    const std::vector<std::vector<std::string>> expected{{"sealed"}, {"opened 'open sesame'"}};
    for (const auto& runEvents : expected) {
        ClientProcess client(dir.path(), {}, SilentAudio);
        ASSERT_EQ(client.wait(), 0) << client.output();
        EXPECT_EQ(events(client.output()), runEvents) << client.output();
    }
    const std::string stored = readFile(dir.path() / "settings.kzml");
    EXPECT_NE(stored.find("password: "), std::string::npos) << stored;
    EXPECT_EQ(stored.find("open sesame"), std::string::npos) << stored;
}

TEST(SampleWorkDirectory, StartsLogsCountsItsRunsAndClosesOnTermination)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";
    // A copy, so the runs write nothing into the repository; the per-user
    // directory goes to a temporary folder too.
    ASSERT_TRUE(std::filesystem::exists(SampleData / "init.lua")) << SampleData;
    TempDir dir("korvalin-e2e");
    const auto work = dir.path() / "data";
    std::filesystem::copy(SampleData, work, std::filesystem::copy_options::recursive);
    auto env = SilentAudio;
    env.emplace("XDG_DATA_HOME", dir.file("user"));

    for (int run = 1; run <= 2; ++run) {
        ClientProcess client(work, {}, env);
        ASSERT_TRUE(client.waitForOutput("\nfps: ")) << client.output();
        client.signal(SIGTERM);
        ASSERT_EQ(client.wait(), 0) << client.output();
        const std::string output = client.output();
        EXPECT_NE(output.find("run number " + std::to_string(run) + "\n"), std::string::npos) << output;
        for (const char* line : {"running; close the window to quit\n", "closing\n", "bye\n"})
            EXPECT_NE(output.find(line), std::string::npos) << line << output;
        EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
    }

    const auto userDir = dir.path() / "user" / "korvalin" / "korvalin";
    EXPECT_EQ(readFile(userDir / "sample_status.kzml"), "runs: 2\n");
    EXPECT_NE(readFile(userDir / "korvalin.log").find("run number 2"), std::string::npos);
}

// The largest sample value of a 16-bit wave file's data.
int loudestSample(const std::string& wave)
{
    const size_t data = wave.find("data");
    if (data == std::string::npos)
        return 0;
    int loudest = 0;
    for (size_t i = data + 8; i + 1 < wave.size(); i += 2) {
        const auto sample = static_cast<int16_t>(static_cast<uint8_t>(wave[i]) | static_cast<uint8_t>(wave[i + 1]) << 8);
        loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
    }
    return loudest;
}

// The sample plays its chime as it starts: OpenAL Soft's wave writer takes
// down what the device played. Without a device it runs on in silence.
TEST(SampleWorkDirectory, PlaysItsChimeAndRunsOnWithoutADevice)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";
    TempDir dir("korvalin-e2e");
    const auto work = dir.path() / "data";
    std::filesystem::copy(SampleData, work, std::filesystem::copy_options::recursive);
    const std::string wave = dir.file("played.wav");
    writeFile(dir.path() / "alsoft.conf", "[general]\ndrivers = wave\nchannels = mono\nsample-type = int16\n[wave]\nfile = " + wave + "\n");

    std::map<std::string, std::string> env{{"XDG_DATA_HOME", dir.file("user")}, {"ALSOFT_DRIVERS", "wave"},
                                           {"ALSOFT_CONF", dir.file("alsoft.conf")}};
    {
        ClientProcess client(work, {}, env);
        ASSERT_TRUE(client.waitForOutput("\nfps: ")) << client.output();
        client.signal(SIGTERM);
        ASSERT_EQ(client.wait(), 0) << client.output();
        EXPECT_NE(client.output().find("chime: /sample_sound/chime.ogg\n"), std::string::npos) << client.output();
        EXPECT_EQ(client.output().find("ERROR"), std::string::npos) << client.output();
    }
    EXPECT_GT(loudestSample(readFile(wave)), 2000) << "the chime was heard";

    // The wave writer with no file to write to opens no device.
    env["ALSOFT_CONF"] = "/dev/null";
    ClientProcess client(work, {}, env);
    ASSERT_TRUE(client.waitForOutput("\nfps: ")) << client.output();
    client.signal(SIGTERM);
    ASSERT_EQ(client.wait(), 0) << client.output();
    const std::string output = client.output();
    EXPECT_NE(output.find("ERROR: unable to open audio device\n"), std::string::npos) << output;
    EXPECT_NE(output.find("no audio: the chime stays silent\n"), std::string::npos) << output;
}

} // namespace
