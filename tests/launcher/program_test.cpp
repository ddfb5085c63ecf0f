/*
 * Runs the real launcher program on a private X display against a local update server and plays
 * the person in front of it. Tests follow its progress through the log file, its standard error,
 * where the texts of its message boxes also appear, and the colours of single pixels. A stub
 * script takes the game's place and records how it was started. Because the log runs ahead of the
 * window, a test waits for the log line first, then for the window, and then for the button to
 * look enabled before it clicks.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "common/files.h"
#include "common/privatedisplay.h"
#include "common/tempdir.h"
#include "common/waitfor.h"
#include "launcherprocess.h"
#include "updateserver.h"

namespace launchertest {
namespace {

// findWindow matches whole titles, so these two tell the main window from the message boxes. All
// boxes share one title and can be told apart only by their text on standard error.
const char* const MainTitle = "Vask Doriruz Vidida - Launcher";
const char* const BoxTitle = "Vask Launcher";

// The game as the launcher installs it: a program that writes down what it
// was started with, and a data file.
const std::string StubGame = "#!/bin/sh\n{ echo \"VASK_LAUNCHER=$VASK_LAUNCHER\"; pwd; } > \"$VASK_STUB_RECORD.part\"\n"
                             "mv \"$VASK_STUB_RECORD.part\" \"$VASK_STUB_RECORD\"\n";
const std::vector<FileSpec> GameFiles = {{"Vask Doriruz", StubGame}, {"data/things.dat", std::string(20000, 't')}};

// Gives each test its own folder and a TLS server. Launchers are locals of the test bodies, so
// they are gone before the server and the folder they use.
class LauncherProgramTest : public testing::Test
{
protected:
    // Without a display the test is skipped, not failed. Otherwise the server offers the stub
    // game, and a test that needs another manifest replaces it before it starts the launcher.
    void SetUp() override
    {
        if (!usePrivateDisplay())
            GTEST_SKIP() << "no display";
        serveFiles(m_server, GameFiles, "\"news\":\"Boas novas\"");
    }

    std::string folder() const { return m_dir.file("inst"); }
    std::string record() const { return m_dir.file("record"); }
    std::string log(const std::string& gameFolder) const { return gameFolder + "/launcher.log"; }
    // The runtime directory lies inside the test's own folder, so what a launcher keeps there does
    // not meet that of another test or of the desktop's user.
    std::map<std::string, std::string> environment() const
    {
        return {{"XDG_RUNTIME_DIR", m_dir.path().string()}, {"VASK_STUB_RECORD", record()}};
    }
    // Uses the same folder each time, so a second launcher meets the files and the lock of the
    // first.
    std::unique_ptr<LauncherProcess> start(const std::vector<std::string>& arguments = {})
    {
        return std::make_unique<LauncherProcess>(folder(), std::vector<std::string>{m_server.base()}, arguments, environment());
    }
    // Waits for the game's record: how it was started and where.
    std::string played() const
    {
        // The stub writes to a ".part" file and renames it at the end, so a record that exists is
        // complete.
        waitFor([&] { return std::filesystem::exists(record()); });
        return readFile(record());
    }

    TempDir m_dir{"vask-launcher"};
    UpdateServer m_server{&testIdentity()};
};

// Play at scale 1 sits at (488, 484) with a size of 136 x 34.
constexpr int PlayX = 556, PlayY = 501, RetryX = 318, RetryY = 501;

// Waits until the window shows the play button enabled: the log line that
// the test waited for comes before the refresh that enables it.
bool playable(unsigned long window)
{
    return waitFor([&] {
        // Samples near the button's corner, clear of the label.
        const uint32_t face = pixelAt(window, 488 + 4, 484 + 4);
        // Ruled out are the face of the disabled button, the window's background where no button
        // is drawn yet, and the value for a failed read. Any other colour counts as enabled, so
        // the test does not depend on how focus or hovering shade the face.
        return face != 0x222230 && face != 0x12121c && face != 0xffffffff;
    });
}

TEST_F(LauncherProgramTest, AnEmptyFolderInstallsWithoutAQuestionAndPlays)
{
    auto launcher = start();
    ASSERT_TRUE(fileContains(log(folder()), "jogo atualizado"));
    const unsigned long window = findWindow(launcher->pid(), MainTitle);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(windowSize(window), std::make_pair(640, 530));
    EXPECT_EQ(readFile(folder() + "/data/things.dat"), std::string(20000, 't'));
    // Ready gives the play button the focus: Enter starts the game.
    ASSERT_TRUE(playable(window));
    pressKey(window, "Return");
    // The child was started in "/", so the folder in the record shows that the launcher set the
    // game's working directory.
    EXPECT_EQ(played(), "VASK_LAUNCHER=1\n" + folder() + "\n");
    EXPECT_EQ(launcher->wait(), 0);
    EXPECT_TRUE(fileContains(log(folder()), "jogo aberto"));
    // Boxes repeat their text on standard error, so an empty one means that none was shown.
    EXPECT_EQ(launcher->errors(), "");
    const std::string text = readFile(log(folder()));
    EXPECT_NE(text.find(" Vask Launcher 1.1.0 em " + folder() + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" manifesto 2.0 de " + m_server.base() + "\n"), std::string::npos) << text;
}

TEST_F(LauncherProgramTest, AForeignFileLeadsToTheSubFolderAndTheQuestion)
{
    // One file that is not the launcher's own is enough to keep the game out of this folder.
    writeFile(folder() + "/notes.txt", "someone's notes");
    const std::string sub = folder() + "/Vask Doriruz Vidida";
    {
        // No: nothing is made and the program ends.
        auto launcher = start();
        const unsigned long box = findWindow(launcher->pid(), BoxTitle);
        ASSERT_NE(box, 0u);
        // The text is read from standard error, as the box itself can only be seen as pixels.
        EXPECT_NE(launcher->errors().find("Instalar o Vask Doriruz Vidida em:\n" + sub + "\n\n(download de cerca de 50 MB)"), std::string::npos)
            << launcher->errors();
        // Escape chooses No. That is a normal end with code 0, not a failure.
        pressKey(box, "Escape");
        EXPECT_EQ(launcher->wait(), 0);
        EXPECT_FALSE(std::filesystem::exists(sub));
    }
    // Yes: the game goes into the sub-folder, and a box says where.
    auto launcher = start();
    const unsigned long question = findWindow(launcher->pid(), BoxTitle);
    ASSERT_NE(question, 0u);
    pressKey(question, "Return");
    ASSERT_TRUE(fileContains(log(sub), "jogo atualizado"));
    // The question had the same title as this box, so the test waits for the new text before it
    // looks for the window.
    ASSERT_TRUE(waitFor([&] { return launcher->errors().find("O jogo foi instalado em:\n" + sub) != std::string::npos; }));
    const unsigned long told = findWindow(launcher->pid(), BoxTitle);
    ASSERT_NE(told, 0u);
    pressKey(told, "Return");
    EXPECT_EQ(readFile(sub + "/data/things.dat"), std::string(20000, 't'));
    EXPECT_TRUE(std::filesystem::exists(folder() + "/notes.txt"));
    const unsigned long window = findWindow(launcher->pid(), MainTitle);
    // The box has to be gone first, or it could take the click meant for the main window.
    ASSERT_TRUE(waitFor([&] { return !windowExists(told); }));
    ASSERT_TRUE(playable(window));
    // The point is the button's centre: 488 + 136 / 2 = 556 and 484 + 34 / 2 = 501.
    click(window, PlayX, PlayY);
    EXPECT_EQ(played(), "VASK_LAUNCHER=1\n" + sub + "\n");
    EXPECT_EQ(launcher->wait(), 0);
}

TEST_F(LauncherProgramTest, ASecondInstanceSaysTheFirstIsOpen)
{
    auto first = start();
    ASSERT_TRUE(fileContains(log(folder()), "jogo atualizado"));
    auto second = start();
    const unsigned long box = findWindow(second->pid(), BoxTitle);
    ASSERT_NE(box, 0u);
    EXPECT_EQ(second->errors(), "Vask Launcher: O Vask Launcher já está aberto.\n");
    pressKey(box, "Return");
    EXPECT_EQ(second->wait(), 0);
    // A result of -1 within 200 ms means the first launcher is still running, undisturbed by the
    // second.
    EXPECT_EQ(first->wait(std::chrono::milliseconds(200)), -1);
    // The game started by the first never holds the lock.
    const unsigned long window = findWindow(first->pid(), MainTitle);
    ASSERT_TRUE(playable(window));
    click(window, PlayX, PlayY);
    EXPECT_EQ(first->wait(), 0);
    auto third = start();
    EXPECT_NE(findWindow(third->pid(), MainTitle), 0u);
}

TEST_F(LauncherProgramTest, RetryAfterAFailureAndPlay)
{
    // Kept so that the server can be repaired later; the empty manifest set next makes it answer
    // 404.
    const std::string manifest = manifestJson(GameFiles);
    m_server.setManifest("");
    auto launcher = start();
    ASSERT_TRUE(fileContains(log(folder()), "ERRO: não foi possível falar com o servidor de atualização (o servidor respondeu 404 Not Found)"));
    const unsigned long window = findWindow(launcher->pid(), MainTitle);
    // The retry button shows after the failure.
    constexpr uint32_t Background = 0x12121c;
    // Twelve pixels above the button's centre lies its face and not its label. Any colour but the
    // background means the button is there.
    ASSERT_TRUE(waitFor([&] { return pixelAt(window, RetryX, RetryY - 12) != Background; }));
    // No game yet: play stays disabled and does nothing.
    EXPECT_EQ(pixelAt(window, 488 + 4, 484 + 4), 0x222230u);
    click(window, PlayX, PlayY);
    // Gives a game started by mistake time to write its record before the test looks for one.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(std::filesystem::exists(record()));
    // The same launcher process has to recover: only the server changes between the two attempts.
    m_server.setManifest(manifest);
    click(window, RetryX, RetryY);
    ASSERT_TRUE(fileContains(log(folder()), "jogo atualizado"));
    // The new run hid it again.
    EXPECT_TRUE(waitFor([&] { return pixelAt(window, RetryX, RetryY - 12) == Background; }));
    ASSERT_TRUE(playable(window));
    click(window, PlayX, PlayY);
    EXPECT_EQ(played(), "VASK_LAUNCHER=1\n" + folder() + "\n");
    EXPECT_EQ(launcher->wait(), 0);
}

TEST_F(LauncherProgramTest, AutoPlaysAboutNineHundredMillisecondsAfterReady)
{
    {
        // Leaves an installed game behind. The launcher is killed at the end of the block, which
        // also frees the lock for the next start.
        auto install = start();
        ASSERT_TRUE(fileContains(log(folder()), "jogo atualizado"));
    }
    // The first run has already logged the line awaited below, so its log would end that wait at
    // once.
    std::filesystem::remove(log(folder()));
    auto launcher = start({"--auto"});
    ASSERT_TRUE(fileContains(log(folder()), "jogo atualizado"));
    // Taken when the test sees the log line, which is a little after it was written.
    const auto ready = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(record()); }));
    const auto waited = std::chrono::steady_clock::now() - ready;
    // The measured time falls short of the real delay by the lag of that polling, hence 700 for
    // about 900. The upper bound is wide so that a slow machine passes.
    EXPECT_GE(waited, std::chrono::milliseconds(700));
    EXPECT_LT(waited, std::chrono::milliseconds(5000));
    EXPECT_EQ(launcher->wait(), 0);
}

TEST_F(LauncherProgramTest, ALogPastItsLimitIsDeletedFirst)
{
    // With the game's executable present the folder counts as an installation.
    writeFile(folder() + "/Vask Doriruz", StubGame);
    writeFile(log(folder()), std::string(300 * 1024, 'x'));
    auto launcher = start();
    ASSERT_TRUE(fileContains(log(folder()), "jogo atualizado"));
    const std::string text = readFile(log(folder()));
    // The old log had 307200 bytes, so a size under 4096 shows that it was replaced and not added
    // to.
    EXPECT_LT(text.size(), 4096u);
    EXPECT_EQ(text.find(std::string(64, 'x')), std::string::npos);
    // Offset 19 places the start line's text on the first line of the file, with nothing of the
    // old log before it.
    EXPECT_EQ(text.find(" Vask Launcher 1.1.0 em "), 19u) << text;
}

TEST_F(LauncherProgramTest, ASelfUpdateRestartsTheNewLauncherOnce)
{
    // The new launcher is the same program with bytes after it.
    const std::string renewed = readFile(LAUNCHER_UNDER_TEST) + std::string("\nrenewed\n");
    m_server.addObject(renewed);
    // The bytes added to the program do not keep it from running but change its digest, so the
    // running launcher sees a newer one in the manifest. The restarted copy matches that entry and
    // has no reason to update again.
    serveFiles(m_server, GameFiles, "", entryJson({"Vask Launcher", renewed}));
    auto launcher = start({"--auto"});
    ASSERT_TRUE(fileContains(log(folder()), "launcher atualizado, reiniciando"));
    // The old one ends and the new one (started with --updated --auto) plays.
    EXPECT_EQ(launcher->wait(), 0);
    // The new launcher is another process, which the object in this test does not follow. Its work
    // shows only in the record and the log.
    EXPECT_EQ(played(), "VASK_LAUNCHER=1\n" + folder() + "\n");
    EXPECT_EQ(readFile(folder() + "/Vask Launcher"), renewed);
    ASSERT_TRUE(fileContains(log(folder()), "jogo aberto"));
    EXPECT_FALSE(std::filesystem::exists(folder() + "/Vask Launcher.old"));
    const std::string text = readFile(log(folder()));
    size_t starts = 0;
    // Each start writes this text once. Two are the old launcher and its successor; a third would
    // mean that the new one restarted as well.
    for (size_t at = text.find("Vask Launcher 1.1.0 em"); at != std::string::npos; at = text.find("Vask Launcher 1.1.0 em", at + 1))
        ++starts;
    EXPECT_EQ(starts, 2u) << text;
}

TEST_F(LauncherProgramTest, AFailedUpdateWithTheGamePresentStillPlays)
{
    writeFile(folder() + "/Vask Doriruz", StubGame);
    // The update fails here, so no install step makes the stub executable, and it could not be
    // started without this.
    std::filesystem::permissions(folder() + "/Vask Doriruz", std::filesystem::perms::owner_all);
    m_server.setManifest("");
    auto launcher = start();
    ASSERT_TRUE(fileContains(log(folder()), "ERRO: "));
    const unsigned long window = findWindow(launcher->pid(), MainTitle);
    // The failure does not disable play when a game is already in the folder.
    ASSERT_TRUE(playable(window));
    click(window, PlayX, PlayY);
    EXPECT_EQ(played(), "VASK_LAUNCHER=1\n" + folder() + "\n");
    EXPECT_EQ(launcher->wait(), 0);
}

TEST_F(LauncherProgramTest, APlainManifestInstallsNoGameToStart)
{
    // Only the TLS base may bring the game's executable: from the plain
    // one the data comes, and play then finds no game to start.
    UpdateServer plain;
    serveFiles(plain, GameFiles);
    // Built directly, since start() would pass the fixture's TLS base.
    LauncherProcess launcher(folder(), {plain.base()}, {}, environment());
    ASSERT_TRUE(fileContains(log(folder()), "jogo atualizado"));
    EXPECT_TRUE(fileContains(log(folder()), "manifesto sem TLS"));
    EXPECT_TRUE(std::filesystem::exists(folder() + "/data/things.dat"));
    // The update still counts as finished: the executable is left out, the data file is not.
    EXPECT_FALSE(std::filesystem::exists(folder() + "/Vask Doriruz"));
    const unsigned long window = findWindow(launcher.pid(), MainTitle);
    ASSERT_TRUE(playable(window));
    click(window, PlayX, PlayY);
    const unsigned long box = findWindow(launcher.pid(), BoxTitle);
    ASSERT_NE(box, 0u);
    // The system's reason for the failed start is passed on in the box, after the full path.
    EXPECT_NE(launcher.errors().find("Não consegui abrir o jogo:\n" + folder() + "/Vask Doriruz: No such file or directory"),
              std::string::npos)
        << launcher.errors();
    pressKey(box, "Return");
    // The launcher stays open.
    ASSERT_TRUE(waitFor([&] { return !windowExists(box); }));
    EXPECT_TRUE(windowExists(window));
}

TEST_F(LauncherProgramTest, AGameFolderThatCannotBeMadeEndsTheProgram)
{
    writeFile(folder() + "/notes.txt", "someone's notes");
    // A file in the folder's place makes its creation fail for every user, root included, which
    // withdrawn permissions would not do.
    writeFile(folder() + "/Vask Doriruz Vidida", "a file where the folder goes");
    auto launcher = start();
    const unsigned long question = findWindow(launcher->pid(), BoxTitle);
    ASSERT_NE(question, 0u);
    pressKey(question, "Return");
    // The question and this failure share a title, so the text has to appear before the window is
    // looked up.
    ASSERT_TRUE(waitFor([&] { return launcher->errors().find("Não consegui criar a pasta do jogo:") != std::string::npos; }));
    const unsigned long failure = findWindow(launcher->pid(), BoxTitle);
    ASSERT_NE(failure, 0u);
    pressKey(failure, "Return");
    // Code 1 sets this failure apart from a declined question, which ends with 0.
    EXPECT_EQ(launcher->wait(), 1);
}

TEST_F(LauncherProgramTest, AnUpdatedLauncherWaitsForTheOldOneAndRuns)
{
    auto first = start();
    ASSERT_TRUE(fileContains(log(folder()), "jogo atualizado"));
    // Taken before the start, so the measured time includes the wait for the first launcher, which
    // keeps running.
    const auto begun = std::chrono::steady_clock::now();
    auto second = start({"--updated"});
    ASSERT_NE(findWindow(second->pid(), MainTitle), 0u);
    // Without --updated a second instance reports at once that the first is open. With it the
    // window comes after at least 1.5 seconds and no box is shown.
    EXPECT_GE(std::chrono::steady_clock::now() - begun, std::chrono::milliseconds(1500));
    EXPECT_EQ(second->errors(), "");
}

TEST_F(LauncherProgramTest, ClosingDuringAnUpdateAsksFirst)
{
    // Every request is left hanging, so the update is still under way however long the test takes.
    m_server.setHook([](LoopbackConnection& connection, const std::string&) {
        connection.stall();
        return true;
    });
    auto launcher = start();
    const unsigned long window = findWindow(launcher->pid(), MainTitle);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(fileContains(log(folder()), "Vask Launcher 1.1.0 em"));
    const std::string question = "Vask Launcher: A atualização ainda não terminou. Fechar mesmo assim?\n";
    // No keeps the window.
    askToClose(window);
    unsigned long box = findWindow(launcher->pid(), BoxTitle);
    ASSERT_NE(box, 0u);
    // Equality, not a search: the question was put once and nothing else was reported.
    EXPECT_EQ(launcher->errors(), question);
    pressKey(box, "Escape");
    ASSERT_TRUE(waitFor([&] { return !windowExists(box); }));
    // Still running after the No, so the answer closed only the box.
    EXPECT_EQ(launcher->wait(std::chrono::milliseconds(300)), -1);
    EXPECT_TRUE(windowExists(window));
    // Yes ends the launcher while its update still waits.
    askToClose(window);
    // Standard error keeps the first question, so the second one shows as the text standing there
    // twice.
    ASSERT_TRUE(waitFor([&] { return launcher->errors() == question + question; }));
    box = findWindow(launcher->pid(), BoxTitle);
    pressKey(box, "Return");
    // The exit does not wait for the stalled request to finish.
    EXPECT_EQ(launcher->wait(), 0);
}

TEST_F(LauncherProgramTest, TheManifestsExecutablePlays)
{
    // Replaces the manifest from SetUp. The program lies in a sub-folder, yet the record below
    // still names the game's folder as the working directory.
    serveFiles(m_server, {{"bin/game", StubGame}, {"data/things.dat", "t"}}, "\"exe\":\"bin/game\"");
    auto launcher = start();
    ASSERT_TRUE(fileContains(log(folder()), "jogo atualizado"));
    const unsigned long window = findWindow(launcher->pid(), MainTitle);
    ASSERT_TRUE(playable(window));
    click(window, PlayX, PlayY);
    EXPECT_EQ(played(), "VASK_LAUNCHER=1\n" + folder() + "\n");
    EXPECT_EQ(launcher->wait(), 0);
}

// The desktop's "Xft.dpi" on the display the launcher opens.
void setDesktopDpi(int dpi)
{
    Display* display = XOpenDisplay(nullptr);
    // The property holds resource lines of a name, a colon, a tab and a value. This replaces the
    // whole property, and it has to be in place before the launcher starts.
    const std::string resources = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
    XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
    XCloseDisplay(display);
}

TEST_F(LauncherProgramTest, At144DotsPerInchEverySizeIsHalfAgainLarger)
{
    constexpr uint32_t Background = 0x12121c;
    // Room for the whole window at 1.5 times its size.
    SizedDisplay large("1920x1200x24");
    // At 1.5 times its size the window takes 960 x 795 pixels.
    ASSERT_TRUE(large.started());
    // Index 0 holds the height at 96 dots per inch and index 1 the one at 144.
    int labelHeights[2] = {0, 0};
    for (const int dpi : {96, 144}) {
        SCOPED_TRACE(dpi);
        setDesktopDpi(dpi);
        const double scale = dpi / 96.0;
        // Scales and rounds to the nearest pixel, as the window's layout has to: at 144, 16
        // becomes 24, 34 becomes 51 and 530 becomes 795. Positions and sizes are scaled separately
        // and then added.
        const auto s = [&](int units) { return static_cast<int>(units * scale + 0.5); };
        auto launcher = start();
        ASSERT_TRUE(fileContains(log(folder()), "jogo atualizado"));
        const unsigned long window = findWindow(launcher->pid(), MainTitle);
        ASSERT_NE(window, 0u);
        EXPECT_EQ(windowSize(window), std::make_pair(s(640), s(530)));
        // The last refresh filled the bar.
        ASSERT_TRUE(waitFor([&] { return pixelAt(window, s(16) + 3, s(468)) == 0x26b048u; }));
        // The banner fills 640 x 360 units and the background starts below it.
        EXPECT_NE(pixelAt(window, s(320), s(360) - 1), Background);
        EXPECT_EQ(pixelAt(window, s(320), s(360) + 1), Background);
        // The full progress bar's green ends at its outline, 608 units on.
        EXPECT_EQ(pixelAt(window, s(16) - 1, s(468)), Background);
        EXPECT_EQ(pixelAt(window, s(16) + 3, s(468)), 0x26b048u);
        // Three pixels inside the right end, clear of the outline. At 144 the bar runs from 24 to
        // 24 + 912 = 936, so this looks at 933, and the next line at 936 finds the background
        // again.
        EXPECT_EQ(pixelAt(window, s(16) + s(608) - 3, s(468)), 0x26b048u);
        EXPECT_EQ(pixelAt(window, s(16) + s(608), s(468)), Background);
        // The play button's face spans 136 x 34 units.
        EXPECT_EQ(pixelAt(window, s(488) - 1, s(486)), Background);
        EXPECT_NE(pixelAt(window, s(488) + 2, s(486)), Background);
        EXPECT_NE(pixelAt(window, s(488) + s(136) - 2, s(484) + s(34) - 2), Background);
        EXPECT_EQ(pixelAt(window, s(488) + s(136) + 1, s(486)), Background);
        // The label "JOGAR" in its font.
        labelHeights[dpi == 144] = lightRows(window, s(488) + 2, s(484) + 2, s(136) - 4, s(34) - 4);
        // The launcher has to be gone before its log is removed, so that the next round waits for
        // a line of its own and finds the lock free.
        launcher.reset();
        std::filesystem::remove(log(folder()));
    }
    // Guards the division below: a label that was not found measures 0.
    ASSERT_GT(labelHeights[0], 5);
    const double ratio = static_cast<double>(labelHeights[1]) / labelHeights[0];
    // Letters are drawn in whole pixels, so the ratio only comes near 1.5. A label that did not
    // grow would give 1 and fail.
    EXPECT_GT(ratio, 1.3) << labelHeights[0] << " " << labelHeights[1];
    EXPECT_LT(ratio, 1.7) << labelHeights[0] << " " << labelHeights[1];
}

} // namespace
} // namespace launchertest
