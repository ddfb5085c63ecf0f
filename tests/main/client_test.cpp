/*
 * Runs the real client as a child process in a temporary work directory and judges it by its exit
 * code, its output and the files it leaves. A test writes an init.lua whose event helper logs
 * lines marked EVENT, and events() returns their texts in order. Tests that act on a running
 * client first wait for such a line, then send a signal, kill the display or destroy the window.
 * Runs that must not open a window get an empty DISPLAY, while those that need one are skipped
 * where there is no X display.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "clientprocess.h"
#include "common/files.h"
#include "common/privatedisplay.h"
#include "common/tempdir.h"
#include "common/waitfor.h"
#include "xdotool.h"

namespace {

using namespace std::chrono_literals;

// No display for the runs that must not open a window: one that tried
// would fail, and a fatal message shows no box.
const std::map<std::string, std::string> WithoutDisplay{{"DISPLAY", ""}};
// Selects the null output of OpenAL Soft: audio starts as usual but needs no device, so the result
// does not depend on the machine's sound setup.
const std::map<std::string, std::string> SilentAudio{{"ALSOFT_DRIVERS", "null"}};

// The write directory is set to the work directory, so files a script writes land in the test's
// temporary folder, where the C++ side looks for them. Scripts prepend this text and must call
// event only after it.
const std::string EventHelpers = R"(
g_resources.setWriteDir(g_resources.getWorkDir())
function event(text) g_logger.info("EVENT " .. text) end
)";

// The complete usage text, compared as a whole: any change to the client's help, down to a space,
// has to be made here too. The program is named as it was started, not by a fixed name.
std::string expectedUsage(const std::string& program)
{
    return "Usage: " + program +
           " [options]\n\n"
           "Starts the client in its work directory, the first of these folders that\n"
           "holds init.lua: the current one, the program's, its game_data/, the one\n"
           "above it and ../share/korvalin/ beside it. To run another work directory,\n"
           "start the client from inside it.\n"
           "\nGeneral options:\n  --help, -h, /?              Show this help message and exit\n"
           "  --encrypt <password>        Encrypt assets (not in this build: has no effect)\n"
           "\nDAT debugging:\n  --dump-dat-to-json=<path|ver> Dump the specified Morva DAT file or version as JSON (requires FRAMEWORK_EDITOR build)\n"
           "    --dump-dat-output=<path>    Write JSON to file instead of stdout\n"
           "    --dump-dat-compact          Emit compact (single-line) JSON\n";
}

// One command line and whether it should be answered with the usage.
struct HelpCase
{
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    std::string name;
    std::vector<std::string> args;
    bool isHelp;
};

class HelpOption : public testing::TestWithParam<HelpCase> {};

TEST_P(HelpOption, PrintsUsageOnlyForExactHelpOptions)
{
    const HelpCase& c = GetParam();
    TempDir dir("korvalin-main");
    // Runs only when the help is not answered; needs no window to say so.
    writeFile(dir.path() / "init.lua", "print('init ran') os.exit(7)\n");

    // The output is read only after wait, when the process has ended and has written all it will.
    ClientProcess client(dir.path(), c.args, WithoutDisplay);
    const int code = client.wait();
    if (c.isHelp) {
        EXPECT_EQ(code, 0);
        EXPECT_EQ(client.output(), expectedUsage(ClientProcess::binary().string()));
    } else {
        // The exit code is not compared here: what matters is that a near miss is not taken for a
        // request for help.
        EXPECT_EQ(client.output().find("Usage: "), std::string::npos);
    }
}

// The match is exact and respects case, so --HELP, -H and --help=1 are no requests. The position
// does not matter: -h counts even as the last of four arguments.
INSTANTIATE_TEST_SUITE_P(Arguments, HelpOption,
                         testing::Values(HelpCase{"LongForm", {"--help"}, true}, HelpCase{"ShortForm", {"-h"}, true},
                                         HelpCase{"SlashForm", {"/?"}, true},
                                         HelpCase{"AmongOthers", {"a", "--encrypt", "x", "-h"}, true},
                                         HelpCase{"UpperCase", {"--HELP"}, false},
                                         HelpCase{"WithValue", {"--help=1"}, false},
                                         HelpCase{"UpperShortForm", {"-H"}, false}),
                         [](const testing::TestParamInfo<HelpCase>& info) { return info.param.name; });

// The last constructor argument is the name the program is started under. The client looks at that
// name as well as at the real arguments, and the usage repeats it; code 0 instead of 7 shows that
// init.lua did not run.
TEST(Entry, ProgramPathThatIsAHelpOptionAsksForHelp)
{
    TempDir dir("korvalin-main");
    writeFile(dir.path() / "init.lua", "os.exit(7)\n");
    ClientProcess client(dir.path(), {}, WithoutDisplay, "/?");
    EXPECT_EQ(client.wait(), 0);
    EXPECT_EQ(client.output(), expectedUsage("/?"));
}

// The usage says how to give a work directory, so it needs none.
TEST(Entry, HelpWithoutWorkDirectoryPrintsTheUsage)
{
    TempDir dir("korvalin-main");
    ClientProcess client(dir.path(), {"-h"}, WithoutDisplay);
    EXPECT_EQ(client.wait(), 0);
    EXPECT_EQ(client.output(), expectedUsage(ClientProcess::binary().string()));
}

// Counts matches that do not overlap, since the search resumes behind each one: "aa" is found
// twice in "aaaa". The part must not be empty, or the search would never move on.
size_t count(const std::string& text, const std::string& part)
{
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++found;
    return found;
}

// Standard error joins the output, as on a terminal: the fatal line shows
// once.
TEST(Entry, WithoutWorkDirectoryTheMessageSaysWhatOneIsAndWhereItLooked)
{
    TempDir dir("korvalin-main");
    ClientProcess client(dir.path(), {}, WithoutDisplay, {}, ClientProcess::binary(), true);
    // 255 is the exit code of the fatal errors in these tests; a lost display, further down, gives
    // 1.
    EXPECT_EQ(client.wait(), 255);
    const std::string output = client.output();
    // The current folder is the first one tried, so its path must follow the heading directly.
    EXPECT_NE(output.find("FATAL ERROR: Unable to find work directory, the application cannot be initialized.\n"
                          "A work directory is a folder that holds init.lua; none of these does:\n  " +
                          dir.path().string()),
              std::string::npos)
        << output;
    // The folder beside the program is shown as it was put together, with the ".." left in, so the
    // expected text must not be normalised.
    EXPECT_NE(output.find("\n  " + ClientProcess::binary().parent_path().string() + "/../share/korvalin/"),
              std::string::npos)
        << output;
    // The message is wanted on one stream only. With both streams joined, a second copy on the
    // other one would raise the count to 2.
    EXPECT_EQ(count(output, "FATAL ERROR"), 1u) << output;
}

// Each names what the user sets or installs: the variable, the GL system.
TEST(Entry, WithoutADisplayTheMessageNamesTheVariable)
{
    TempDir dir("korvalin-main");
    writeFile(dir.path() / "init.lua", "os.exit(7)\n");
    struct Case
    {
        std::string display;
        std::string message;
    };
    // An empty DISPLAY is reported like one that is not set. The second case names a display
    // number where no server is expected, so the message has to quote the value.
    const Case cases[] = {
        {"", "FATAL ERROR: Unable to open the X11 display: DISPLAY is not set, and the client needs an X11 session\n"},
        {":4093", "FATAL ERROR: Unable to open the X11 display \":4093\" that DISPLAY names: the client needs a running "
                  "X11 session\n"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case: SilentAudio is const, and emplace would keep the DISPLAY of
        // an earlier case instead of replacing it.
        auto env = SilentAudio;
        env.emplace("DISPLAY", c.display);
        env.emplace("CI", "1");
        env.emplace("LSAN_OPTIONS", "detect_leaks=0");
        ClientProcess client(dir.path(), {}, env, {}, ClientProcess::binary(), true);
        EXPECT_EQ(client.wait(), 255) << c.display;
        const std::string output = client.output();
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
        EXPECT_EQ(count(output, "FATAL ERROR"), 1u) << output;
    }
}

TEST(Entry, WithoutGlxTheMessageNamesOpenGl)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";
    // An X server of its own, started without GLX, leaves the display of the session alone. It is
    // declared before the client and so outlives it.
    privatedisplay::PrivateServer server({"-extension", "GLX"});
    // With an empty name the client would complain about DISPLAY instead of OpenGL, so the test
    // stops here.
    ASSERT_FALSE(server.display().empty());
    TempDir dir("korvalin-main");
    writeFile(dir.path() / "init.lua", "os.exit(7)\n");
    auto env = SilentAudio;
    env.emplace("DISPLAY", server.display());
    env.emplace("CI", "1");
    env.emplace("LSAN_OPTIONS", "detect_leaks=0");
    ClientProcess client(dir.path(), {}, env, {}, ClientProcess::binary(), true);
    EXPECT_EQ(client.wait(), 255);
    const std::string output = client.output();
    EXPECT_NE(output.find("FATAL ERROR: Could not find a suitable pixel format: the X11 display has no OpenGL (its "
                          "server lacks the GLX extension)\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(count(output, "FATAL ERROR"), 1u) << output;
}

// OpenAL on ALSA with no playback device: the libraries' lines give way to
// one of the client's.
TEST(Entry, WithoutAnAudioDeviceOneLineSaysSoundIsOff)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";
    TempDir dir("korvalin-main");
    writeFile(dir.path() / "init.lua", "g_app.exit()\n");
    // An empty ALSA configuration defines no devices at all, which makes the outcome the same on
    // machines that do have a sound card.
    writeFile(dir.path() / "no-devices.conf", "");
    // SilentAudio would defeat this test, because its null output always opens. The real ALSA
    // output is chosen and pointed at the empty configuration.
    const std::map<std::string, std::string> env{{"ALSOFT_DRIVERS", "alsa"},
                                                 {"ALSA_CONFIG_PATH", (dir.path() / "no-devices.conf").string()}};
    // The libraries report on standard error, so it has to be joined for the two zero counts below
    // to mean anything.
    ClientProcess client(dir.path(), {}, env, {}, ClientProcess::binary(), true);
    // A missing sound device is not fatal: the client starts, runs the script and ends normally.
    EXPECT_EQ(client.wait(), 0);
    const std::string output = client.output();
    EXPECT_EQ(count(output, "no audio device: sound is off\n"), 1u) << output;
    EXPECT_EQ(count(output, "ALSA"), 0u) << output;
    EXPECT_EQ(count(output, "AL lib"), 0u) << output;
}

TEST(Entry, ScriptThatFailsEndsWithTheFatalMessage)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";
    TempDir dir("korvalin-main");
    writeFile(dir.path() / "init.lua", "error('broken on purpose')\n");
    // CI: the fatal message goes to the output instead of a box. A fatal
    // message ends the process on the spot, the Lua state still open: no
    // leak check in sanitizer builds.
    auto env = SilentAudio;
    env.emplace("CI", "1");
    env.emplace("LSAN_OPTIONS", "detect_leaks=0");
    // Standard error is not joined here, so the script's error and the fatal line are both looked
    // for in the plain output.
    ClientProcess client(dir.path(), {}, env);
    EXPECT_EQ(client.wait(), 255);
    const std::string output = client.output();
    EXPECT_NE(output.find("broken on purpose"), std::string::npos) << output;
    EXPECT_NE(output.find("FATAL ERROR: Unable to run script init.lua!"), std::string::npos) << output;
}

// The fatal message, which the box shows, holds the script's file, line and
// error; with standard error joined it shows once.
TEST(Entry, ScriptThatFailsShowsItsFileLineAndErrorOnce)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";
    TempDir dir("korvalin-main");
    // The error stands on the second line so that the reported line number, 2, can be told from a
    // default of 1.
    writeFile(dir.path() / "init.lua", "local x = 1\nerror('broken on purpose')\n");
    auto env = SilentAudio;
    env.emplace("CI", "1");
    env.emplace("LSAN_OPTIONS", "detect_leaks=0");
    ClientProcess client(dir.path(), {}, env, {}, ClientProcess::binary(), true);
    EXPECT_EQ(client.wait(), 255);
    const std::string output = client.output();
    EXPECT_NE(output.find("FATAL ERROR: Unable to run script init.lua!\n"), std::string::npos) << output;
    // The next search starts at this point. A log line printed before the fatal message may hold
    // the same error text and must not satisfy the check.
    const size_t fatal = output.find("FATAL ERROR");
    ASSERT_NE(fatal, std::string::npos) << output;
    EXPECT_NE(output.find("init.lua:2: broken on purpose", fatal), std::string::npos) << output;
    EXPECT_EQ(count(output, "FATAL ERROR"), 1u) << output;
}

// Reads four bytes with the most significant first, as PNG stores its sizes: 00 00 02 80 gives 2 *
// 256 + 128 = 640. The cast to uint8_t matters where char is signed, as a byte of 0x80 or more
// would otherwise set all the higher bits. The caller must make sure that at + 4 does not pass the
// end.
uint32_t readBigEndian(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

TEST(Lifecycle, EventsArriveInOrderAndTheRunEndsCleanly)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";
    TempDir dir("korvalin-main");
    // The handlers count frames: the first sets and reads back the rates and asks for two
    // screenshots, one into a folder that does not exist; the third asks for another and exits in
    // the same call. The frame count and not a timer ends the run, so the events come out the same
    // on slow machines.
    writeFile(dir.path() / "init.lua", EventHelpers + R"(
local frames = 0
event("init mobile=" .. tostring(g_platform.isMobile()))
g_app.onRun = function() event("onRun") end
g_app.onFps = function(fps)
  frames = frames + 1
  event("onFps")
  if frames == 1 then
    g_app.setTargetFps(144)
    g_app.setMaxFps(300)
    event("target " .. g_app.getTargetFps() .. " max " .. g_app.getMaxFps())
    g_app.doScreenshot("shot.png")
    g_app.doScreenshot("missing/folder/shot.png")
  elseif frames == 3 then
    -- Saved before the file system goes, though the run ends at once.
    g_app.doScreenshot("last.png")
    g_app.exit()
  end
end
g_app.onExit = function() event("onExit") end
g_app.onTerminate = function() event("onTerminate") end
)");

    // The last argument holds "-mobile" inside a longer word, and the script is still expected to
    // see isMobile as true.
    ClientProcess client(dir.path(), {"--encrypt", "hunter2", "x-mobilex"}, SilentAudio);
    ASSERT_EQ(client.wait(), 0) << client.output();
    const std::string output = client.output();

    // The list is compared whole, so a fourth frame after exit or a callback that comes twice
    // fails the test.
    const std::vector<std::string> expected{"init mobile=true", "onRun", "onFps", "target 144 max 300",
                                            "onFps", "onFps", "onExit", "onTerminate"};
    EXPECT_EQ(events(output), expected) << output;

    // The startup line shows the value after --encrypt as ***, and the next check makes sure the
    // password appears nowhere else in the output either.
    EXPECT_NE(output.find("Startup options:  --encrypt *** x-mobilex\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("hunter2"), std::string::npos);
    // The screenshot into the missing folder is only logged as an error; the run goes on to its
    // third frame.
    EXPECT_NE(output.find("ERROR: Can't do screenshot: "), std::string::npos) << output;

    const std::string png = readFile(dir.path() / "shot.png");
    // A PNG begins with an 8-byte signature and the IHDR chunk: 4 bytes of length, 4 of type, 13
    // of data and 4 of checksum, together 33. More than that means something follows the header,
    // and the reads below stay inside the text.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    // Width and height are the first two fields of the IHDR data, at bytes 16 and 20.
    EXPECT_GT(readBigEndian(png, 16), 0u);
    EXPECT_GT(readBigEndian(png, 20), 0u);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "last.png"));
}

// A template: closeScript puts true or false in place of REFUSE before it is run. The numbered
// onClose events reveal a second request, and the ticks, 50 ms apart, show that the main loop
// still turns.
const std::string CloseScript = EventHelpers + R"(
local closes = 0
local ticks = 0
g_app.onRun = function() event("onRun") end
g_app.onClose = function()
  closes = closes + 1
  event("onClose " .. closes)
  return REFUSE
end
g_app.onTerminate = function() event("onTerminate") end
-- A run whose close was refused ends when the test leaves a file "quit".
-- The dispatcher holds Lua callbacks weakly: a global keeps this one.
tick = function()
  ticks = ticks + 1
  event("tick " .. ticks)
  if g_resources.fileExists("/quit") then g_app.exit() end
end
g_dispatcher.cycleEvent(tick, 50)
)";

// Only the first REFUSE is replaced, and 6 is its length. Renaming the placeholder therefore means
// changing the template, the search and this number together.
std::string closeScript(bool refuse)
{
    std::string script = CloseScript;
    script.replace(script.find("REFUSE"), 6, refuse ? "true" : "false");
    return script;
}

TEST(Signals, TerminationAsksOnCloseAndEndsTheRun)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";
    TempDir dir("korvalin-main");
    writeFile(dir.path() / "init.lua", closeScript(false));
    ClientProcess client(dir.path(), {}, SilentAudio);
    // By now the script has set its handlers and the main loop has begun. A signal sent earlier
    // could meet a client that has no onClose yet.
    ASSERT_TRUE(client.waitForOutput("EVENT onRun\n")) << client.output();
    client.signal(SIGTERM);
    // Code 0 shows that the client ended by itself; the default action of SIGTERM would have
    // killed it.
    ASSERT_EQ(client.wait(), 0) << client.output();

    std::vector<std::string> seen = events(client.output());
    // The number of ticks depends on timing, so they are taken out before the comparison. rfind
    // with position 0 tests whether the text starts with "tick".
    std::erase_if(seen, [](const std::string& e) { return e.rfind("tick", 0) == 0; });
    EXPECT_EQ(seen, (std::vector<std::string>{"onRun", "onClose 1", "onTerminate"}));
}

TEST(Signals, RefusedCloseKeepsRunningAndLaterSignalsAreIgnored)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";
    TempDir dir("korvalin-main");
    writeFile(dir.path() / "init.lua", closeScript(true));
    ClientProcess client(dir.path(), {}, SilentAudio);
    ASSERT_TRUE(client.waitForOutput("EVENT onRun\n")) << client.output();

    client.signal(SIGINT);
    // The refusal has to be on record before more signals are sent, or it would be unclear which
    // of them was the first.
    ASSERT_TRUE(client.waitForOutput("EVENT onClose 1\n")) << client.output();
    client.signal(SIGTERM);
    client.signal(SIGINT);
    // Several logic turns pass after the signals before the run is ended.
    const std::vector<std::string> sofar = events(client.output());
    // Waiting for five more ticks than seen so far gives the client time to react to the later
    // signals: after 3 ticks the test waits for "tick 8". The line end in the awaited text keeps
    // "tick 1" from matching "tick 10".
    const auto ticks = std::count_if(sofar.begin(), sofar.end(), [](const std::string& e) { return e.rfind("tick", 0) == 0; });
    ASSERT_TRUE(client.waitForOutput("EVENT tick " + std::to_string(ticks + 5) + "\n")) << client.output();
    // Signals no longer end this run, so the file is the way out: the next tick finds it and calls
    // exit.
    writeFile(dir.path() / "quit", "");
    ASSERT_EQ(client.wait(), 0) << client.output();

    const std::string all = client.output();
    EXPECT_EQ(all.find("EVENT onClose 2"), std::string::npos) << all;
    EXPECT_NE(all.find("EVENT onTerminate\n"), std::string::npos) << all;
}

TEST(Lifecycle, RestartStartsTheProgramAgainWithTheSameArguments)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";
    TempDir dir("korvalin-main");
    // Both processes run this one script. The file first.txt tells them apart: the first run finds
    // none, writes it and restarts, and the second finds it and takes the other branch. Without
    // that test the client would restart without end.
    writeFile(dir.path() / "init.lua", EventHelpers + R"(
if g_resources.fileExists("/first.txt") then
  g_resources.writeFileContents("/second.txt", g_app.getStartupOptions())
  g_app.onRun = function() g_app.exit() end
  g_app.onTerminate = function() g_resources.writeFileContents("/second-ended.txt", "") end
else
  g_resources.writeFileContents("/first.txt", g_app.getStartupOptions())
  g_app.onRestart = function() event("onRestart") end
  g_app.onExit = function() event("onExit") end
  g_app.onRun = function() g_app.restart() end
end
)");
    ClientProcess client(dir.path(), {"one", "two words"}, SilentAudio);
    ASSERT_EQ(client.wait(), 0) << client.output();
    // The second run logs no events of its own, so the list holds just those of the first.
    EXPECT_EQ(events(client.output()), (std::vector<std::string>{"onRestart", "onExit"}));

    // The new process is not our child: it shows itself through its files.
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(dir.path() / "second-ended.txt"); },
                        ClientProcess::DefaultTimeout));
    // The options come as one text with a space before each argument. It therefore cannot show
    // whether "two words" stayed a single argument, only that both runs saw the same text.
    EXPECT_EQ(readFile(dir.path() / "first.txt"), " one two words");
    EXPECT_EQ(readFile(dir.path() / "second.txt"), " one two words");
}

TEST(Lifecycle, RestartThatCannotStartTheProgramKeepsRunning)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";
    TempDir dir("korvalin-main");
    // The client runs from a link of its own, which the script removes.
    const std::filesystem::path link = dir.path() / "korvalin-link";
    std::error_code error;
    // A hard link costs nothing but cannot cross file systems, so a temporary folder on another
    // one falls back to a copy. Either way the script removes only this name and the built program
    // stays.
    std::filesystem::create_hard_link(ClientProcess::binary(), link, error);
    if (error)
        std::filesystem::copy_file(ClientProcess::binary(), link);
    // The path of the link is pasted into a quoted Lua string, so it must not contain quotes or
    // backslashes.
    writeFile(dir.path() / "init.lua", EventHelpers + R"(
g_app.onRestart = function() event("onRestart") end
g_app.onExit = function() event("onExit") end
g_app.onTerminate = function() event("onTerminate") end
g_app.onRun = function()
  g_platform.removeFile(")" + link.string() + R"(")
  event("restart gave " .. tostring(g_app.restart()))
  -- Held by a global: the dispatcher holds Lua callbacks weakly.
  stillRunning = function() event("still running") g_app.exit() end
  g_dispatcher.scheduleEvent(stillRunning, 100)
end
)");
    // The last argument selects the file to run, here the link instead of the usual program.
    ClientProcess client(dir.path(), {}, SilentAudio, {}, link);
    ASSERT_EQ(client.wait(), 0) << client.output();
    const std::string output = client.output();
    // onRestart comes before the attempt, so it is raised even though the restart fails. The
    // delayed "still running" then shows the main loop alive, and onExit follows only from the
    // script's own exit call.
    EXPECT_EQ(events(output), (std::vector<std::string>{"onRestart", "restart gave false", "still running", "onExit",
                                                        "onTerminate"}))
        << output;
    EXPECT_NE(output.find("ERROR: Unable to restart: cannot start '" + link.string() + "': No such file or directory"),
              std::string::npos)
        << output;
}

TEST(Lifecycle, ALostDisplayShutsDownInOrderAndSavesTheSettings)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";
    // The test kills this server, so it cannot use the display that other tests share.
    privatedisplay::PrivateServer server;
    ASSERT_FALSE(server.display().empty());
    TempDir dir("korvalin-main");
    // The script changes a setting but never saves it, so the value can reach the file only
    // through the client's own shutdown. onClose is logged to show that it is not called.
    writeFile(dir.path() / "init.lua", EventHelpers + R"(
g_configs.loadSettings("/settings.kzml")
g_app.onRun = function()
  g_configs.getSettings():setValue("seen", "yes")
  event("onRun")
end
g_app.onClose = function() event("onClose") return true end
g_app.onExit = function() event("onExit") end
g_app.onTerminate = function() event("onTerminate") end
)");
    std::map<std::string, std::string> env = SilentAudio;
    env["DISPLAY"] = server.display();
    ClientProcess client(dir.path(), {}, env);
    ASSERT_TRUE(client.waitForOutput("EVENT onRun\n")) << client.output();
    // Frames go on for a while, so the loss meets the client in every part of its turn.
    std::this_thread::sleep_for(200ms);
    // SIGKILL gives the server no chance to end its connections in an orderly way, as in a crash.
    server.stop(SIGKILL);

    // Code 1 sets this end apart from a normal one, 0, and from the fatal errors, 255.
    EXPECT_EQ(client.wait(), 1) << client.output();
    const std::string output = client.output();
    // No onClose: with the display gone there is nothing left to refuse, so the script is not
    // asked, but the rest of the shutdown keeps its usual order.
    EXPECT_EQ(events(output), (std::vector<std::string>{"onRun", "onExit", "onTerminate"})) << output;
    EXPECT_NE(output.find("ERROR: Lost the connection to the X display " + server.display() + "; closing\n"), std::string::npos)
        << output;
    EXPECT_NE(readFile(dir.path() / "settings.kzml").find("seen: yes"), std::string::npos) << output;
}

TEST(Lifecycle, AWindowDestroyedFromOutsideEndsTheRunAsACloseDoes)
{
    // The window is looked up by its class name, which another client on the same display would
    // share, so the search needs a display of its own.
    if (!usePrivateDisplay())
        GTEST_SKIP() << "needs an X display";
    // A refusal cannot keep a window that is gone.
    for (const bool refuse : {false, true}) {
        // Adds the round to each failure message, since both run the same checks.
        SCOPED_TRACE(refuse ? "close refused" : "close allowed");
        TempDir dir("korvalin-main");
        writeFile(dir.path() / "init.lua", EventHelpers + R"(
g_app.onRun = function() event("onRun") end
g_app.onClose = function() event("onClose") return )" + (refuse ? "true" : "false") + R"( end
g_app.onExit = function() event("onExit") end
g_app.onTerminate = function() event("onTerminate") end
)");
        ClientProcess client(dir.path(), {}, SilentAudio);
        ASSERT_TRUE(client.waitForOutput("EVENT onRun\n")) << client.output();
        // Destroyed, with no close request first, as a window manager's kill does.
        const std::string id =
            xdotool({"search", "--sync", "--onlyvisible", "--classname", "BASED_ON_MORVA_GAME_ENGINE"});
        // An empty id means the search found no window, and windowclose would then have no target.
        ASSERT_FALSE(id.empty());
        // windowclose destroys the window outright; the polite request to close is a different
        // command of the tool.
        xdotool({"windowclose", id});

        // Losing the window counts as a normal end, unlike losing the display, which gives 1.
        EXPECT_EQ(client.wait(), 0) << client.output();
        const std::string output = client.output();
        // Both rounds expect the same list: onClose is still called once, but its answer changes
        // nothing.
        EXPECT_EQ(events(output), (std::vector<std::string>{"onRun", "onClose", "onExit", "onTerminate"})) << output;
    }
}

}
