#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <fstream>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "clientprocess.h"
#include "samplework.h"
#include "common/files.h"
#include "common/privatedisplay.h"
#include "common/tempdir.h"
#include "platform/childprocess.h"
#include "stdext/geometry.h"
#include "stdext/string.h"
#include "xdotool.h"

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
    SampleWork sample("korvalin-e2e");

    for (int run = 1; run <= 2; ++run) {
        ClientProcess client(sample.path(), {}, sample.environment());
        ASSERT_TRUE(client.waitForOutput("\nfps: ")) << client.output();
        client.signal(SIGTERM);
        ASSERT_EQ(client.wait(), 0) << client.output();
        const std::string output = client.output();
        EXPECT_NE(output.find("run number " + std::to_string(run) + "\n"), std::string::npos) << output;
        for (const char* line : {"running; close the window to quit\n", "closing\n", "bye\n"})
            EXPECT_NE(output.find(line), std::string::npos) << line << output;
        EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
    }

    const auto userDir = sample.dir().path() / "user" / "korvalin" / "sample";
    EXPECT_EQ(readFile(userDir / "sample_status.kzml"), "runs: 2\n");
    EXPECT_NE(readFile(userDir / "korvalin.log").find("run number 2"), std::string::npos);
}

// The log starts with a dated line in the folder the sample names, and a
// screen of 1440 lines or more scales the interface by two.
TEST(SampleWorkDirectory, LogsADatedStartInItsOwnFolderAndScalesForATallScreen)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";
    struct Case
    {
        const char* screen;
        bool scaled;
    };
    for (const Case c : {Case{"1280x1024x24", false}, Case{"2560x1440x24", true}}) {
        privatedisplay::PrivateServer server({"-screen", "0", c.screen});
        ASSERT_FALSE(server.display().empty()) << c.screen;
        SampleWork sample("korvalin-e2e");
        {
            std::ofstream init(sample.path() / "init.lua", std::ios::app);
            init << "g_logger.info('EVENT scaled ' .. tostring(g_app.isScaled()))\ng_app.exit()\n";
        }
        auto env = sample.environment();
        env["DISPLAY"] = server.display();
        ClientProcess client(sample.path(), {}, env);
        EXPECT_EQ(client.wait(), 0) << client.output();
        EXPECT_EQ(events(client.output()), std::vector<std::string>{c.scaled ? "scaled true" : "scaled false"})
            << c.screen << client.output();

        const std::string log = readFile(sample.dir().path() / "user" / "korvalin" / "sample" / "korvalin.log");
        EXPECT_TRUE(std::regex_search(log, std::regex("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} Korvalin ")))
            << log;
    }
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

// The last place the sample window reported for a button ("<id> at x y w
// h"), or the invalid rectangle.
Rect placedAt(const std::string& output, const std::string& id)
{
    const size_t at = output.rfind(id + " at ");
    int x = 0, y = 0, width = 0, height = 0;
    if (at == std::string::npos ||
        std::sscanf(output.c_str() + at + id.size(), " at %d %d %d %d", &x, &y, &width, &height) != 4)
        return Rect();
    return Rect(x, y, width, height);
}

struct Rgb
{
    int r{-1};
    int g{-1};
    int b{-1};
};

std::ostream& operator<<(std::ostream& out, const Rgb& colour)
{
    return out << colour.r << " " << colour.g << " " << colour.b;
}

// One pixel of the window as the X server shows it.
Rgb pixel(const std::string& window, const Point& point)
{
    const ChildResult result = runChild({"import", "-window", window, "-crop",
                                         fmt::format("1x1+{}+{}", point.x, point.y), "-depth", "8", "txt:-"});
    Rgb colour;
    const size_t values = result.output.find(": (");
    if (values != std::string::npos)
        std::sscanf(result.output.c_str() + values, ": (%d,%d,%d", &colour.r, &colour.g, &colour.b);
    return colour;
}

bool near(const Rgb& actual, const Rgb& expected)
{
    return std::abs(actual.r - expected.r) <= 3 && std::abs(actual.g - expected.g) <= 3 &&
           std::abs(actual.b - expected.b) <= 3;
}

bool eventually(const std::function<bool()>& condition)
{
    for (int i = 0; i < 100; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The sample window's first button, plain and under the pointer.
const Rgb ButtonColour{0x3a, 0x5a, 0x8c};
const Rgb HoveredButtonColour{0x5a, 0x82, 0xc0};

// The sample's window as a user meets it, under a display of the test's
// own: the pointer lights a button up, the first button plays the chime
// (OpenAL Soft's wave writer takes down what the device played), two quick
// clicks on the second count as a double click, dragging the title bar
// moves the window, and the third button closes the client. Without a
// device the client runs on in silence.
TEST(SampleWorkDirectory, ItsWindowPlaysTheChimeCountsClicksMovesAndClosesTheClient)
{
    if (!hasDisplay() || !usePrivateDisplay())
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
        ASSERT_TRUE(client.waitForOutput("running; close the window to quit\n")) << client.output();
        const std::string window = xdotool({"search", "--sync", "--onlyvisible", "--name", "^korvalin"});
        ASSERT_FALSE(window.empty());
        const Rect chime = placedAt(client.output(), "chimeButton");
        const Rect count = placedAt(client.output(), "countButton");
        const Rect close = placedAt(client.output(), "closeButton");
        ASSERT_TRUE(chime.isValid() && count.isValid() && close.isValid()) << client.output();

        // Beside the label, inside the border.
        const Point chimeCentre(chime.left() + 6, chime.center().y);
        EXPECT_TRUE(eventually([&] { return near(pixel(window, chimeCentre), ButtonColour); }))
            << "the first frame shows the button: " << pixel(window, chimeCentre);
        xdotool({"mousemove", "--window", window, "--sync", std::to_string(chimeCentre.x), std::to_string(chimeCentre.y)});
        EXPECT_TRUE(eventually([&] { return near(pixel(window, chimeCentre), HoveredButtonColour); }))
            << "the hovered button lights up: " << pixel(window, chimeCentre);
        EXPECT_LT(loudestSample(readFile(wave)), 200) << "nothing plays before the click";
        xdotool({"click", "1"});
        ASSERT_TRUE(client.waitForOutput("chime: /sample_sound/chime.ogg\n")) << client.output();

        const Point countCentre = count.center();
        xdotool({"mousemove", "--window", window, "--sync", std::to_string(countCentre.x), std::to_string(countCentre.y),
                 "click", "--repeat", "2", "--delay", "60", "1"});
        ASSERT_TRUE(client.waitForOutput("count button: 2 clicks\n")) << client.output();
        // In this order; the once-a-second frame-rate line may fall between them.
        std::string clicks;
        for (const std::string& line : stdext::split(client.output(), "\n"))
            if (line.starts_with("count button: "))
                clicks += line + "\n";
        EXPECT_EQ(clicks, "count button: 1 click\ncount button: double click\ncount button: 2 clicks\n")
            << client.output();

        // Pressed on the title bar, 16 pixels above the first button, and
        // moved by 50, -30 in two steps.
        const Point titleBar(chime.left() + 4, chime.top() - 16);
        xdotool({"mousemove", "--window", window, "--sync", std::to_string(titleBar.x), std::to_string(titleBar.y), "mousedown", "1",
                 "mousemove_relative", "--sync", "10", "0", "mousemove_relative", "--sync", "--", "40", "-30", "mouseup", "1"});
        // The buttons report their new places in order, the last one last.
        Rect moved = close;
        moved.translate(50, -30);
        ASSERT_TRUE(client.waitForOutput(fmt::format("closeButton at {} {} {} {}\n", moved.x(), moved.y(),
                                                     moved.width(), moved.height())))
            << client.output();
        EXPECT_EQ(placedAt(client.output(), "chimeButton").topLeft(), chime.topLeft() + Point(50, -30));

        const Point closeCentre = moved.center();
        xdotool({"mousemove", "--window", window, "--sync", std::to_string(closeCentre.x),
                 std::to_string(closeCentre.y), "click", "1"});
        ASSERT_EQ(client.wait(), 0) << client.output();
        EXPECT_NE(client.output().find("close button: closing\n"), std::string::npos) << client.output();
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
