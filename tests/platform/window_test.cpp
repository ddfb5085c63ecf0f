/*
 * Drives the X11 window of the WindowTest fixture on a real display and checks it from outside as
 * well, through xprop, xclip, xdotool and extra X connections. Geometry changes come back as
 * server events, so tests ask for a change, pump the main loop with pumpUntil and then compare the
 * window's state with the callback counters such as m_resizes. The window is shared between tests,
 * so each one that changes size, title, minimum or icon loader puts it back. Work that would block
 * the loop or end the process runs in a helper thread or a forked child.
 */
#include <cstdint>
#include <cstdlib>
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/wait.h>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "childprocess.h"
#include "common/files.h"
#include "common/tempdir.h"
#include "common/waitfor.h"
#include "events/eventdispatcher.h"
#include "windowfixture.h"

using ::testing::HasSubstr;

class WindowStateTest : public WindowTest
{
protected:
    // Puts the window back where every test expects it.
    void restoreGeometry()
    {
        window().resize(Size(600, 480));
        window().move(Point(340, 120));
        // Both requests take effect only once the server's events are handled. A failed assertion
        // here leaves this helper, not the calling test.
        ASSERT_TRUE(pumpUntil([] { return window().getSize() == Size(600, 480) && window().getPosition() == Point(340, 120); }));
        ASSERT_FALSE(window().isMaximized());
    }
};

TEST_F(WindowStateTest, StartsCentredWithItsClassAndTitle)
{
    EXPECT_EQ(window().getPlatformType(), "X11-GLX");
    EXPECT_EQ(window().getDisplaySize(), Size(1280, 720));
    EXPECT_EQ(window().getSize(), Size(600, 480));
    // Centred on the 1280x720 display: (1280 - 600) / 2 = 340 and (720 - 480) / 2 = 120.
    EXPECT_EQ(window().getPosition(), Point(340, 120));
    EXPECT_EQ(window().getClientRect(), Rect(340, 120, 600, 480));
    EXPECT_TRUE(window().isVisible());
    EXPECT_FALSE(window().isMaximized());
    EXPECT_FALSE(window().isFullscreen());

    // xprop reads the properties from the server, so this checks what other programs see rather
    // than the window's own copy.
    const ChildResult props = runChild({"xprop", "-id", windowId(), "WM_CLASS", "WM_NAME", "_NET_WM_NAME", "_NET_WM_PID"});
    ASSERT_EQ(props.exitCode, 0);
    EXPECT_THAT(props.output, HasSubstr("WM_CLASS(STRING) = \"BASED_ON_MORVA_GAME_ENGINE\", \"BASED_ON_MORVA_GAME_ENGINE\""));
    EXPECT_THAT(props.output, HasSubstr("WM_NAME(STRING) = \"korvalin test\""));
    EXPECT_THAT(props.output, HasSubstr("_NET_WM_NAME(UTF8_STRING) = \"korvalin test\""));
    EXPECT_THAT(props.output, HasSubstr("_NET_WM_PID(CARDINAL) = " + std::to_string(::getpid())));
}

TEST_F(WindowStateTest, ClearedFrameReadsBackAndReachesTheScreen)
{
    glClearColor(1.0f, 0.5f, 0.25f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    // Read before the swap, since the back buffer's contents are undefined after it.
    glReadBuffer(GL_BACK);
    glReadPixels(300, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(pixel[0], 255);
    // 0.5 * 255 is 127.5, which may round either way, so one step of difference is allowed; 0.25 *
    // 255 is 63.75.
    EXPECT_NEAR(pixel[1], 128, 1);
    EXPECT_NEAR(pixel[2], 64, 1);
    EXPECT_EQ(pixel[3], 255);
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    EXPECT_THAT(version, HasSubstr("Compatibility Profile"));

    window().swapBuffers();
    glFinish();
    // The server's copy of the window shows the presented frame.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XImage* image = XGetImage(display, window().getNativeWindow(), 300, 240, 1, 1, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    const unsigned long value = XGetPixel(image, 0, 0);
    // Extracts one colour by its mask, wherever the visual puts it: for value 0xff8040 and mask
    // 0x00ff00 the shift is 8 and the result 0x80, or 128.
    const auto channel = [&](unsigned long mask) {
        const int shift = __builtin_ctzl(mask);
        return static_cast<int>((value & mask) >> shift);
    };
    EXPECT_EQ(channel(image->red_mask), 255);
    EXPECT_NEAR(channel(image->green_mask), 128, 1);
    EXPECT_NEAR(channel(image->blue_mask), 64, 1);
    XDestroyImage(image);
    XCloseDisplay(display);
}

TEST_F(WindowStateTest, ResizeKeepsTheMinimumAndMoveKeepsTheSize)
{
    // One pixel below the minimum width of 600, so the whole request is dropped, not clamped. The
    // single resize counted below belongs to the second call.
    window().resize(Size(599, 800));
    window().resize(Size(640, 500));
    ASSERT_TRUE(pumpUntil([&] { return m_resizes > 0; }));
    EXPECT_EQ(m_resizes, 1);
    EXPECT_EQ(m_lastResize, Size(640, 500));
    EXPECT_EQ(window().getSize(), Size(640, 500));

    window().move(Point(100, 60));
    ASSERT_TRUE(pumpUntil([] { return window().getPosition() == Point(100, 60); }));
    EXPECT_EQ(window().getSize(), Size(640, 500));
    // While the window is not maximized, the remembered geometry follows each move and resize.
    EXPECT_EQ(window().getUnmaximizedPos(), Point(100, 60));
    EXPECT_EQ(window().getUnmaximizedSize(), Size(640, 500));
    restoreGeometry();
}

TEST_F(WindowStateTest, ReportedSizesAreClampedAndTheMinimumCanChange)
{
    // Another client may size the window beyond what the program accepts.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // Goes past resize() and its minimum. The reported size is still held to limits: width 10
    // becomes 32 and height 5000 becomes 4320.
    XResizeWindow(display, window().getNativeWindow(), 10, 5000);
    XSync(display, False);
    XCloseDisplay(display);
    ASSERT_TRUE(pumpUntil([&] { return m_resizes > 0; }));
    EXPECT_EQ(m_resizes, 1);
    EXPECT_EQ(m_lastResize, Size(32, 4320));
    EXPECT_EQ(window().getSize(), Size(32, 4320));

    // Lowered first, because resize() would drop 320x240 under the usual minimum of 600x480.
    window().setMinimumSize(Size(300, 200));
    EXPECT_EQ(window().getMinimumSize(), Size(300, 200));
    window().resize(Size(320, 240));
    ASSERT_TRUE(pumpUntil([] { return window().getSize() == Size(320, 240); }));
    // Raised again before the geometry is restored; 600x480 equals the minimum and is therefore
    // accepted.
    window().setMinimumSize(Size(600, 480));
    restoreGeometry();
}

TEST_F(WindowStateTest, RequestsFromAnotherThreadWaitForTheMainThreadsDispatcher)
{
    g_mainDispatcher.init();
    const auto title = [] {
        return runChild({"xprop", "-id", windowId(), "WM_NAME"}).output;
    };
    // As the logic thread asks: flags change at once, the work is queued.
    std::thread([] {
        window().setTitle("from another thread");
        window().setMinimumSize(Size(300, 200));
        window().setVerticalSync(true);
        window().resize(Size(640, 500));
    }).join();
    EXPECT_TRUE(window().isVerticalSync());
    // The minimum is part of the queued work, unlike the vertical sync flag, so the old value
    // holds until the dispatcher is polled.
    EXPECT_EQ(window().getMinimumSize(), Size(600, 480));
    EXPECT_THAT(title(), HasSubstr("\"korvalin test\""));
    // Pumping window events does not run the dispatcher's queue, so no resize may arrive during
    // these 200 ms.
    EXPECT_FALSE(pumpUntil([&] { return m_resizes > 0; }, std::chrono::milliseconds(200)));

    // Runs what the other thread queued. Minimum and title are then in place at once, while the
    // new size still needs the server's answer.
    g_mainDispatcher.poll();
    EXPECT_EQ(window().getMinimumSize(), Size(300, 200));
    EXPECT_THAT(title(), HasSubstr("\"from another thread\""));
    ASSERT_TRUE(pumpUntil([] { return window().getSize() == Size(640, 500); }));

    // Asked on the main thread, the work is done at once.
    window().setTitle("korvalin test");
    EXPECT_THAT(title(), HasSubstr("\"korvalin test\""));
    window().setVerticalSync(false);
    window().setMinimumSize(Size(600, 480));
    EXPECT_EQ(window().getMinimumSize(), Size(600, 480));
    restoreGeometry();
}

TEST_F(WindowStateTest, ResizeRequestsAreHeldToTheSizesTheDriverDraws)
{
    // Lifts the minimum, so that small requests reach the clamping instead of being dropped.
    window().setMinimumSize(Size(-1, -1));
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // Asks the server over a second connection, so a clamp that changed only the window's own
    // record would be noticed.
    const auto serverSize = [&] {
        Window root;
        int x, y;
        unsigned width, height, border, depth;
        XGetGeometry(display, window().getNativeWindow(), &root, &x, &y, &width, &height, &border, &depth);
        return Size(static_cast<int>(width), static_cast<int>(height));
    };
    // Each request is followed by a frame: a window beyond the driver's
    // limits aborts or crashes in the swap.
    const std::pair<Size, Size> cases[] = {
        {Size(32767, 32767), Size(7680, 4320)},
        {Size(100000, 70000), Size(7680, 4320)},
        {Size(0, 10), Size(32, 32)},
        {Size(640, 100000), Size(640, 4320)},
    };
    // Each dimension is clamped on its own, as 640x100000 giving 640x4320 shows. X sizes have 16
    // bits: without the clamp, 70000 would wrap to 70000 - 65536 = 4464.
    for (const auto& [request, expected] : cases) {
        window().resize(request);
        ASSERT_TRUE(pumpUntil([&] { return window().getSize() == expected; }))
            << request.width() << "x" << request.height() << " gave " << window().getWidth() << "x" << window().getHeight();
        EXPECT_EQ(serverSize(), expected);
        glClear(GL_COLOR_BUFFER_BIT);
        window().swapBuffers();
        glFinish();
    }
    XCloseDisplay(display);
    window().setMinimumSize(Size(600, 480));
    restoreGeometry();
}

TEST_F(WindowStateTest, MaximizeWhileHiddenWaitsForShow)
{
    window().hide();
    EXPECT_TRUE(window().isHidden());
    // Must not map the window; only the maximized state is recorded until show().
    window().maximize();
    EXPECT_TRUE(window().isHidden());
    EXPECT_TRUE(window().isMaximized());
    // Hiding is no minimise: the window stays visible for the main loop.
    EXPECT_TRUE(window().isVisible());

    window().show();
    // Size and focus arrive as separate events, so both are awaited before anything is compared.
    ASSERT_TRUE(pumpUntil([&] { return m_lastResize == Size(1280, 720) && window().hasFocus(); }));
    EXPECT_TRUE(window().isMaximized());
    EXPECT_EQ(window().getSize(), Size(1280, 720));
    EXPECT_EQ(window().getPosition(), Point(0, 0));
    // The unmaximized geometry stays what it was.
    EXPECT_EQ(window().getUnmaximizedSize(), Size(600, 480));
    EXPECT_EQ(window().getUnmaximizedPos(), Point(340, 120));
    restoreGeometry();
}

TEST_F(WindowStateTest, FullscreenCoversTheScreenAndRestores)
{
    window().setFullscreen(true);
    // The repeated call must change nothing; the count of one resize below would reveal a second
    // switch.
    window().setFullscreen(true);
    EXPECT_TRUE(window().isFullscreen());
    ASSERT_TRUE(pumpUntil([] { return window().getSize() == Size(1280, 720); }));
    EXPECT_EQ(m_resizes, 1);
    EXPECT_EQ(window().getUnmaximizedSize(), Size(600, 480));

    window().setFullscreen(false);
    EXPECT_FALSE(window().isFullscreen());
    ASSERT_TRUE(pumpUntil([] { return window().getSize() == Size(600, 480); }));
    EXPECT_EQ(window().getPosition(), Point(340, 120));
    // Counts from the start of the test: one resize into fullscreen and one back.
    EXPECT_EQ(m_resizes, 2);
}

TEST_F(WindowStateTest, CloseRequestReachesTheCallbackOnly)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // Builds the message a window manager sends when the user closes a window: WM_PROTOCOLS
    // carrying WM_DELETE_WINDOW as its first 32-bit item.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window().getNativeWindow();
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    // With an empty event mask the server delivers the event to the client that created the
    // window. Closing the connection afterwards flushes the request.
    XSendEvent(display, window().getNativeWindow(), False, NoEventMask, &event);
    XCloseDisplay(display);

    ASSERT_TRUE(pumpUntil([&] { return m_closes == 1; }));
    // The request alone neither destroys nor hides the window; what happens next is left to the
    // callback.
    EXPECT_NE(window().getNativeWindow(), 0u);
    EXPECT_FALSE(window().isHidden());
}

TEST_F(WindowStateTest, VerticalSyncIsAFlagWhereTheServerLacksIt)
{
    window().setVerticalSync(true);
    EXPECT_TRUE(window().isVerticalSync());
    // Presenting a frame has to work with the flag set as well.
    window().swapBuffers();
    window().setVerticalSync(false);
    EXPECT_FALSE(window().isVerticalSync());
}

TEST_F(WindowStateTest, IconComesFromTheLoaderWithFourChannels)
{
    window().setIconLoader([](const std::string& file) -> std::optional<X11Window::IconImage> {
        if (file == "missing.png")
            return std::nullopt;
        // Only the channel count makes "rgb.png" unusable: its 2 * 1 * 3 = 6 bytes fit its size.
        // Other names get 2 * 1 * 4 = 8 bytes.
        const int channels = file == "rgb.png" ? 3 : 4;
        return X11Window::IconImage{2, 1, channels, std::vector<uint8_t>(static_cast<size_t>(2 * channels), 0x80)};
    });
    const auto iconProperty = [&] { return runChild({"xprop", "-id", windowId(), "_NET_WM_ICON"}).output; };
    // A fresh window has none; an icon that cannot be used keeps what was there.
    const std::string before = iconProperty();
    window().setIcon("missing.png");
    window().setIcon("rgb.png");
    EXPECT_EQ(iconProperty(), before);

    window().setIcon("icon.png");
    EXPECT_THAT(iconProperty(), HasSubstr("Icon (2 x 1)"));
    // The window outlives this test, so the loader is taken away again.
    window().setIconLoader(nullptr);
}

class ClipboardTest : public WindowTest {};

TEST_F(ClipboardTest, OwnTextIsServedToOthers)
{
    // Text is Latin-1 inside the program and UTF-8 on the clipboard: the byte e9 goes out as c3
    // a9.
    window().setClipboardText("caf\xe9 au lait");
    ChildResult result;
    {
        // xclip's output goes to a pipe read after it ends; the window must
        // keep polling meanwhile, so read on a helper thread.
        std::atomic<bool> done{false};
        std::thread reader([&] {
            result = runChild({"xclip", "-o", "-selection", "clipboard"});
            done = true;
        });
        // Serving the selection happens in the pumped loop; without it xclip would wait for an
        // answer. The flag is set after the result is stored, so the result is complete once the
        // loop ends.
        ASSERT_TRUE(pumpUntil([&] { return done.load(); }));
        reader.join();
    }
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "caf\xc3\xa9 au lait");
    // Asking ourselves needs no round trip through the main loop.
    EXPECT_EQ(window().getClipboardText(), "caf\xe9 au lait");
}

TEST_F(ClipboardTest, OthersTextArrivesAsLatin1)
{
    const TempDir dir("kvn-clipboard");
    const std::string path = dir.file("text");
    // A character above U+00FF between two letters is dropped.
    writeFile(path, "a\xe2\x82\xac" "b \xc3\xbc");

    // With -loops 1 xclip serves a single request and exits, and -quiet keeps it in the
    // foreground, so this pid stays the owner's.
    const pid_t owner = startChild({"xclip", "-i", "-selection", "clipboard", "-loops", "1", "-quiet", path});
    ASSERT_GT(owner, 0);
    Display* display = XOpenDisplay(nullptr);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    // The window may still own the clipboard from an earlier test, so any owner is not enough.
    // Asking who owns it does not use up xclip's one request.
    ASSERT_TRUE(waitFor([&] {
        const Window current = XGetSelectionOwner(display, clipboard);
        return current != None && current != window().getNativeWindow();
    }));
    XCloseDisplay(display);

    // The three-byte character does not fit Latin-1 and vanishes, while c3 bc becomes the single
    // byte fc.
    EXPECT_EQ(window().getClipboardText(), "ab \xfc");
    // Blocks until xclip has ended, which gives up the selection; only then is the clipboard sure
    // to be without this owner.
    EXPECT_EQ(waitChild(owner, true), 0);
    // Nobody owns the clipboard now.
    EXPECT_EQ(window().getClipboardText(), "");
}

class FatalBoxTest : public WindowTest
{
protected:
    // Runs displayFatalError in a child; returns its pid.
    pid_t showInChild(bool ci, int stderrFd)
    {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(stderrFd, STDERR_FILENO);
            // Set or cleared explicitly, since the test run itself may have CI in its environment.
            if (ci)
                ::setenv("CI", "1", 1);
            else
                ::unsetenv("CI");
            window().displayFatalError("Unable to find work directory");
            ::_exit(0);
        }
        // The caller has to reap this child through waitChild.
        return pid;
    }
};

TEST_F(FatalBoxTest, WritesStandardErrorAndShowsABoxOnlyOutsideCi)
{
    const TempDir dir("kvn-fatal");
    const std::string path = dir.file("stderr");
    // Both children inherit this one descriptor and share its file offset, so the second message
    // lands after the first instead of overwriting it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);

    // Under CI: standard error only, no box, no wait.
    const pid_t quiet = showInChild(true, fd);
    ASSERT_GT(quiet, 0);
    EXPECT_EQ(waitChild(quiet, true), 0);

    // Otherwise a box that waits until the user answers it.
    const pid_t boxed = showInChild(false, fd);
    ASSERT_GT(boxed, 0);
    std::string box;
    ASSERT_TRUE(waitFor([&] {
        // The pattern is anchored to match the exact title. The output stays empty until the box
        // is on the screen.
        box = runChild({"xdotool", "search", "--name", "^FATAL ERROR$"}).output;
        return !box.empty();
    }));
    // The non-blocking form gives -1 while the child runs, so the box is still waiting for its
    // answer.
    EXPECT_EQ(waitChild(boxed, false), -1);

    // Answer it with Return, sent to the box itself so that focus plays no part.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XKeyEvent key{};
    key.display = display;
    // xdotool prints decimal window ids, one per line; stoul stops after the first.
    key.window = std::stoul(box);
    key.root = DefaultRootWindow(display);
    key.same_screen = True;
    // Events carry keycodes, which depend on the keyboard map, so the code for Return is looked up
    // on this server.
    key.keycode = XKeysymToKeycode(display, XStringToKeysym("Return"));
    for (const int type : {KeyPress, KeyRelease}) {
        key.type = type;
        XSendEvent(display, key.window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, reinterpret_cast<XEvent*>(&key));
    }
    XCloseDisplay(display);
    int code = -1;
    const bool closed = waitFor([&] { return (code = waitChild(boxed, false)) >= 0; });
    // Cleans up before the assertion below can leave the test, so no child and no box stay behind.
    if (!closed) {
        ::kill(boxed, SIGKILL);
        waitChild(boxed, true);
    }
    ASSERT_TRUE(closed);
    EXPECT_EQ(code, 0);

    ::close(fd);
    // One line from each child: the message goes to standard error whether or not a box is shown.
    EXPECT_EQ(readFile(path), "FATAL ERROR: Unable to find work directory\nFATAL ERROR: Unable to find work directory\n");
}

TEST_F(WindowStateTest, TerminateReleasesEverythingAndInitWorksAgain)
{
    // In a child, with a window object of its own: the shared one stays.
    const pid_t child = ::fork();
    if (child == 0) {
        X11Window other;
        // The second round shows that init works after terminate. Exit codes tell the failures
        // apart: 10 or 11 for init in round 0 or 1, and 20 or 21 for a window left after
        // terminate.
        for (int round = 0; round < 2; ++round) {
            other.init();
            if (!other.getNativeWindow() || !other.isVisible())
                ::_exit(10 + round);
            other.terminate();
            if (other.getNativeWindow())
                ::_exit(20 + round);
        }
        // A second terminate has nothing left to release.
        other.terminate();
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    int code = -1;
    // Polled instead of blocking, so a child that hangs fails the test rather than stopping it.
    ASSERT_TRUE(waitFor([&] { return (code = waitChild(child, false)) >= 0; }));
    EXPECT_EQ(code, 0);
}
