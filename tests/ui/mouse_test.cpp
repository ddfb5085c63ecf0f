/*
 * Drives g_mouse and g_window and checks the result against the pointer the X server reports. The
 * suite opens one window and keeps its first cursor in s_arrow as the baseline; SetUp then clears
 * g_mouse and the window's cursor for each test. Cursor changes and animation need the main loop,
 * so tests go through pumpUntil, which turns the loop, reads the pointer with shownCursor and
 * compares Shown values. Images and cursor files are written to m_dir, which is a resource search
 * path, and loaded from there by name.
 */
#include <gmock/gmock.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/files.h"
#include "common/logcapture.h"
#include "common/privatedisplay.h"
#include "common/testwindow.h"
#include "common/tempdir.h"
#include "core/clock.h"
#include "events/eventdispatcher.h"
#include "graphics/windowcursor.h"
#include "platform/x11/x11window.h"
#include "resources/resourcemanager.h"
#include "ui/mouse.h"
#include "ui/uitextedit.h"
#include "graphics/pngfixtures.h"

// Last: Xlib defines None and friends as macros.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace {

using pngfixtures::PngWriter;
using pngfixtures::solid;
using pngfixtures::solidFramesPng;
using pngfixtures::solidPng;

// What the server shows as the pointer, read back through XFixes.
struct Shown
{
    int width{0};
    int height{0};
    int xhot{0};
    int yhot{0};
    // Premultiplied ARGB, one value a pixel.
    std::vector<uint32_t> argb;

    bool operator==(const Shown&) const = default;
    uint32_t first() const { return argb.empty() ? 0 : argb.front(); }
};

// Reads over a connection of its own, so it gets what the server holds and not what the window
// believes it set. Empty without a display or when XFixes gives no image.
std::optional<Shown> shownCursor()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return std::nullopt;
    std::optional<Shown> shown;
    if (XFixesCursorImage* image = XFixesGetCursorImage(display)) {
        shown = Shown{image->width, image->height, image->xhot, image->yhot, {}};
        // XFixes hands over each pixel in an unsigned long, which can be 64 bits wide, so values
        // are narrowed one by one and not copied as a block.
        for (int i = 0; i < image->width * image->height; ++i)
            shown->argb.push_back(static_cast<uint32_t>(image->pixels[i]));
        XFree(image);
    }
    XCloseDisplay(display);
    return shown;
}

X11Window& window() { return static_cast<X11Window&>(g_window); }

// Turns the main loop (clock, posted work, the window's poll with its
// cursor animation) until the shown cursor satisfies the condition.
std::optional<Shown> pumpUntil(const std::function<bool(const Shown&)>& condition,
                               std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        g_clock.update();
        g_mainDispatcher.poll();
        g_window.poll();
        const std::optional<Shown> shown = shownCursor();
        if (shown && condition(*shown))
            return shown;
        // Checked after the condition, so even a limit already spent allows one look.
        if (std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::optional<Shown> pumpUntilShown(const Shown& expected)
{
    return pumpUntil([&](const Shown& shown) { return shown == expected; });
}

// Keeps the loop turning for a while and tells whether the cursor stayed.
bool staysShown(const Shown& expected, std::chrono::milliseconds span)
{
    const auto until = std::chrono::steady_clock::now() + span;
    bool stayed = true;
    // The condition is used as a probe: it notes any look that differs and turns true only when
    // the span is over, so a mismatch does not end the loop early. The 5 seconds on top keep
    // pumpUntil's own deadline from cutting the span short.
    pumpUntil([&](const Shown& shown) {
        stayed = stayed && shown == expected;
        return std::chrono::steady_clock::now() > until;
    }, span + std::chrono::seconds(5));
    return stayed;
}

constexpr uint32_t argb(uint8_t a, uint8_t r, uint8_t g, uint8_t b)
{
    // The casts come before the shifts, as a uint8_t would otherwise be promoted to a signed int
    // and 255 << 24 would reach its sign bit. Callers pass colours already multiplied by alpha.
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

// A side × side opaque cursor of one colour, as the server shows it.
Shown solidShown(int side, uint32_t colour, int xhot, int yhot)
{
    return {side, side, xhot, yhot, std::vector<uint32_t>(size_t(side) * side, colour)};
}

// Red, green and blue 4 × 4 frames of 100, 100 and 200 ms.
std::string threeFramePng()
{
    return solidFramesPng(4, {{255, 0, 0, 100}, {0, 255, 0, 100}, {0, 0, 255, 200}});
}

constexpr uint32_t Red = argb(255, 255, 0, 0);
constexpr uint32_t Green = argb(255, 0, 255, 0);
constexpr uint32_t Blue = argb(255, 0, 0, 255);

// Set once by SetUpTestSuite and required by every SetUp; s_arrow holds a real cursor only when
// this is true.
bool s_ready = false;
Shown s_arrow;

class MouseTest : public ::testing::Test
{
protected:
    // XCURSOR_PATH has to be set before the window loads its first cursor, so it precedes
    // openTestWindow. A failure here only leaves s_ready false, and SetUp reports it.
    static void SetUpTestSuite()
    {
        // The X cursor font's own shapes, not an installed theme's (whose
        // "watch" may be animated).
        ::setenv("XCURSOR_PATH", "/nonexistent", 1);
        if (!openTestWindow(installWindowCursorLoader))
            return;
        // The pointer over the window, where its cursor shows.
        Display* display = XOpenDisplay(nullptr);
        XWarpPointer(display, None, window().getNativeWindow(), 0, 0, 0, 0, 10, 10);
        // The round trip makes the server handle the warp before shownCursor asks over a different
        // connection.
        XSync(display, False);
        XCloseDisplay(display);
        const std::optional<Shown> arrow = shownCursor();
        s_ready = arrow.has_value();
        if (arrow)
            s_arrow = *arrow;
    }

    void SetUp() override
    {
        // Tested before s_ready, which is false without a display too: that case is a skip, not a
        // failure.
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(s_ready) << "the window did not open";
        g_resources.init("ui_tests");
        m_started = true;
        ASSERT_TRUE(g_resources.addSearchPath(m_dir.path().string()));
        // g_mouse outlives each test, so the cursors and stack of the one before must go. The pop
        // test, for one, relies on no "default" being known at its start.
        g_mouse.terminate();
        g_window.restoreMouseCursor();
    }
    void TearDown() override
    {
        // A skipped run (no display) set up nothing of its own to undo.
        if (m_started)
            g_resources.terminate();
    }

    void write(const std::string& name, const std::string& bytes) { writeFile(m_dir.path() / name, bytes); }

    TempDir m_dir;
    bool m_started = false;
};

TEST_F(MouseTest, TheWindowShowsAnArrowOfItsOwn)
{
    // Not the X server's root cursor: the window defines the arrow.
    g_window.setSystemCursor("arrow");
    EXPECT_TRUE(pumpUntilShown(s_arrow));
}

TEST_F(MouseTest, ACursorFileNamesItsCursorsAndAnimatedOnesCycleTheirFrames)
{
    // A half-transparent pixel shows the premultiplied form.
    std::vector<uint8_t> arrowPixels = solid(3, 3, 0, 0, 0, 255);
    arrowPixels[0] = 200, arrowPixels[1] = 100, arrowPixels[2] = 50, arrowPixels[3] = 128;
    write("cursors/arrow.png", PngWriter(3, 3).imageData(3, 3, arrowPixels).end());
    write("cursors/frames/busy.png", threeFramePng());
    // Image paths are relative to the cursor file's folder and may omit the extension, as
    // "frames/busy" does.
    write("cursors/set.kzml", "Cursors\n"
                              "  default\n"
                              "    image: arrow.png\n"
                              "    hot-spot: 1 2\n"
                              "  busy\n"
                              "    image: frames/busy\n"
                              "    hot-spot: 2 3\n");
    g_mouse.loadCursors("/cursors/set");
    // 0 and 1 in a process that loaded no cursor before.
    EXPECT_GE(g_mouse.getCursorId("default"), 0);
    EXPECT_EQ(g_mouse.getCursorId("busy"), g_mouse.getCursorId("default") + 1);
    EXPECT_EQ(g_mouse.getCursorId("other"), -1);

    Shown arrow{3, 3, 1, 2, std::vector<uint32_t>(9, argb(255, 0, 0, 0))};
    // Straight 200, 100, 50 at alpha 128 becomes 200 * 128 / 255 = 100, then 50 and 25.
    arrow.argb[0] = argb(128, 100, 50, 25);
    ASSERT_TRUE(pumpUntilShown(arrow)) << "the default cursor after loading";

    ASSERT_TRUE(g_mouse.pushCursor("busy"));
    EXPECT_TRUE(g_mouse.isCursorChanged());
    ASSERT_TRUE(pumpUntilShown(solidShown(4, Red, 2, 3)));
    // Each frame shows at least its own duration, in order, and the last
    // leads back to the first.
    int64_t changedAt = g_clock.millis();
    // Each pair is the colour awaited and the duration of the frame before it: green follows red's
    // 100 ms, and red follows blue's 200 ms.
    for (const auto& [colour, previousMillis] : {std::pair{Green, 100}, {Blue, 100}, {Red, 200}, {Green, 100}}) {
        ASSERT_TRUE(pumpUntilShown(solidShown(4, colour, 2, 3))) << std::hex << colour;
        // The 20 ms of slack is for late sightings: if the last change was seen 10 ms after it
        // happened, a full 100 ms frame measures as 90.
        EXPECT_GE(g_clock.millis() - changedAt, previousMillis - 20) << std::hex << colour;
        changedAt = g_clock.millis();
    }

    // Hidden, the pointer stays hidden while the frames go on; shown again,
    // it is the animation.
    g_window.hideMouse();
    const std::optional<Shown> blank = pumpUntil([](const Shown& shown) { return shown.width == 1; });
    ASSERT_TRUE(blank);
    // The longest frame lasts 200 ms, so at least one frame change falls due within these 250.
    EXPECT_TRUE(staysShown(*blank, std::chrono::milliseconds(250)));
    g_window.showMouse();
    // Only the width is compared, since any of the three frames may be the current one by now.
    EXPECT_TRUE(pumpUntil([](const Shown& shown) { return shown.width == 4; }));

    g_mouse.popCursor("");
    EXPECT_FALSE(g_mouse.isCursorChanged());
    EXPECT_TRUE(pumpUntilShown(arrow));

    // Restored, an animated cursor does not come back at its next frame.
    g_mouse.pushCursor("busy");
    ASSERT_TRUE(pumpUntilShown(solidShown(4, Red, 2, 3)));
    g_window.restoreMouseCursor();
    ASSERT_TRUE(pumpUntilShown(s_arrow));
    // Red lasts 100 ms, so an animation still running would replace the arrow well within this
    // span.
    EXPECT_TRUE(staysShown(s_arrow, std::chrono::milliseconds(300)));
}

TEST_F(MouseTest, PopsTakeTheNamedCursorsTopEntryAndShowWhatIsThenOnTop)
{
    const uint32_t colours[] = {argb(255, 200, 0, 0), argb(255, 0, 200, 0), argb(255, 0, 0, 200),
                                argb(255, 90, 90, 90)};
    const char* names[] = {"A", "B", "C", "default"};
    for (int i = 0; i < 3; ++i) {
        // The shift binds tighter than the mask, so each term cuts one byte out of the colour:
        // red, green, then blue.
        write(std::string(names[i]) + ".png", solidPng(2, colours[i] >> 16 & 255, colours[i] >> 8 & 255, colours[i] & 255));
        g_mouse.addCursor(names[i], std::string("/") + names[i], Point(0, 0));
    }
    const auto shows = [&](int i) { return pumpUntilShown(solidShown(2, colours[i], 0, 0)).has_value(); };

    EXPECT_FALSE(g_mouse.pushCursor("unknown"));
    g_mouse.popCursor("");
    EXPECT_FALSE(g_mouse.isCursorChanged());

    // "A" is on the stack twice, around "B". Popping "A" must take the upper entry and leave A, B;
    // taking the lower one would leave A showing.
    for (const char* name : {"A", "B", "A"})
        ASSERT_TRUE(g_mouse.pushCursor(name));
    EXPECT_TRUE(shows(0));
    g_mouse.popCursor("A");
    EXPECT_TRUE(shows(1)) << "the top A went, B shows";
    // C is known but not on the stack: nothing changes, not even what shows.
    g_window.setSystemCursor("text");
    // The text shape is not known in advance, so it is recognised as neither the arrow nor one of
    // the 2 pixel images.
    const std::optional<Shown> text = pumpUntil([](const Shown& shown) { return shown != s_arrow && shown.width != 2; });
    ASSERT_TRUE(text);
    // The system cursor set above makes a needless refresh visible: showing the top again would
    // bring B back.
    g_mouse.popCursor("C");
    EXPECT_TRUE(staysShown(*text, std::chrono::milliseconds(50)));
    g_mouse.popCursor("unknown");
    EXPECT_TRUE(shows(0)) << "an unknown name takes the top, B";
    g_mouse.popCursor("");
    EXPECT_FALSE(g_mouse.isCursorChanged());
    EXPECT_TRUE(pumpUntilShown(s_arrow)) << "no default: the window's arrow";

    write("default.png", solidPng(2, 90, 90, 90));
    g_mouse.addCursor("default", "/default", Point(0, 0));
    g_mouse.pushCursor("C");
    EXPECT_TRUE(shows(2));
    g_mouse.popCursor("C");
    EXPECT_TRUE(shows(3)) << "the stack empty: the default cursor";
}

// A field without an image cursor named "text" shows the system's text
// cursor while hovered, then what the stack holds again.
TEST_F(MouseTest, ATextFieldShowsTheSystemTextCursorWithoutAnImageOne)
{
    write("hand.png", solidPng(2, 200, 0, 0));
    g_mouse.addCursor("hand", "/hand", Point(0, 0));
    ASSERT_TRUE(g_mouse.pushCursor("hand"));
    const Shown hand = solidShown(2, argb(255, 200, 0, 0), 0, 0);
    ASSERT_TRUE(pumpUntilShown(hand));

    g_window.setSystemCursor("text");
    const std::optional<Shown> text = pumpUntil([&](const Shown& shown) { return shown != hand; });
    ASSERT_TRUE(text);
    // setSystemCursor changed only what the window shows; "hand" is still on the stack, and
    // showTop puts it back.
    g_mouse.showTop();
    ASSERT_TRUE(pumpUntilShown(hand));

    auto field = std::make_shared<UITextEdit>();
    // The hover is reported by a direct call, so the pointer need not move and the field needs no
    // place in the window.
    field->onHoverChange(true);
    EXPECT_TRUE(pumpUntilShown(*text)) << "the system's text cursor";
    field->onHoverChange(false);
    EXPECT_TRUE(pumpUntilShown(hand)) << "the hand again";
    g_mouse.popCursor("hand");
}

TEST_F(MouseTest, SystemCursorNamesMapToCursorFontShapes)
{
    // The first name of a group finds its shape and the rest must match it. Names are
    // case-sensitive: "TEXT" falls back to the arrow like an unknown or empty name, while "text"
    // has its own shape.
    const std::vector<std::vector<std::string>> aliases = {
        {"arrow", "default", "TEXT", "unknown", ""},
        {"horizontal", "sizewe"},
        {"vertical", "sizens"},
        {"diagonal1", "sizenwse"},
        {"diagonal2", "sizenesw"},
        {"move", "sizeall"},
        {"text", "ibeam", "textselect"},
        {"hand", "pointer", "link", "linkselect"},
        {"cross", "precision", "precisionselect"},
        {"wait", "hourglass", "appstarting"},
        {"no", "forbidden", "unavailable"},
        {"help"},
        {"uparrow"},
    };
    std::vector<Shown> shapes;
    for (const auto& names : aliases) {
        g_window.setSystemCursor(names.front());
        // Each group's shape differs from every group's before it.
        const std::optional<Shown> shape = pumpUntil([&](const Shown& shown) {
            // The first group must be the arrow itself. For later ones the shape still showing
            // from the group before is already in shapes, so the wait cannot stop on it.
            return shapes.empty() ? shown == s_arrow : std::find(shapes.begin(), shapes.end(), shown) == shapes.end();
        });
        ASSERT_TRUE(shape) << names.front();
        for (const std::string& alias : names) {
            // Back to the arrow before each alias, or one that did nothing would pass on the shape
            // left by the name before it.
            g_window.restoreMouseCursor();
            g_window.setSystemCursor(alias);
            EXPECT_TRUE(staysShown(*shape, std::chrono::milliseconds(10))) << alias;
        }
        shapes.push_back(*shape);
    }
}

TEST_F(MouseTest, CursorsThatDoNotLoadAreLoggedAndLeaveThePreviousOneShowing)
{
    write("ok.png", solidPng(2, 0, 0, 200));
    write("junk.png", "no picture");
    g_mouse.addCursor("ok", "/ok", Point(0, 0));
    ASSERT_TRUE(g_mouse.pushCursor("ok"));
    const Shown ok = solidShown(2, argb(255, 0, 0, 200), 0, 0);
    ASSERT_TRUE(pumpUntilShown(ok));

    struct Case
    {
        const char* file;
        const char* text;
        std::vector<std::string> messages;
    };
    // A picture that exists but does not decode costs only its own cursor, and the log names it. A
    // missing image or a missing or malformed hot-spot ends the reading of the whole file, as does
    // the lack of a Cursors node. A null text means the file is not written at all.
    const Case cases[] = {
        {"undecodable.kzml", "Cursors\n  junk\n    image: junk.png\n    hot-spot: 0 0\n",
         {"unable to load cursor image file /junk.png", "unable to load cursor junk"}},
        {"unreadable.kzml", "Cursors\n  first\n    image: ok.png\n    hot-spot: 0 0\n  gone\n    image: gone.png\n    hot-spot: 0 0\n",
         {"unable to load cursors file: "}},
        {"nocursors.kzml", "Other\n  a: 1\n", {"unable to load cursors file: "}},
        {"nohotspot.kzml", "Cursors\n  second\n    image: ok.png\n  third\n    image: ok.png\n    hot-spot: 0 0\n",
         {"unable to load cursors file: "}},
        {"badhotspot.kzml", "Cursors\n  fourth\n    image: ok.png\n    hot-spot: left\n", {"unable to load cursors file: "}},
        {"missing.kzml", nullptr, {"unable to load cursors file: "}},
    };
    for (const Case& c : cases) {
        if (c.text)
            write(c.file, c.text);
        // A new capture for each case, so a message logged by an earlier file cannot satisfy this
        // one.
        LogCapture log;
        g_mouse.loadCursors(std::string("/") + c.file);
        for (const std::string& message : c.messages)
            EXPECT_THAT(log.text(), testing::HasSubstr(message)) << c.file;
    }
    EXPECT_EQ(g_mouse.getCursorId("junk"), -1);
    EXPECT_NE(g_mouse.getCursorId("first"), -1) << "cursors before the failure stay";
    EXPECT_EQ(g_mouse.getCursorId("second"), -1);
    // "third" is well formed, so only the stop at "second" before it explains why it is unknown.
    EXPECT_EQ(g_mouse.getCursorId("third"), -1) << "the file ends at the failure";
    // "ok" is still on top of the stack, and neither the failures nor the successful load of
    // "first" may replace it.
    EXPECT_TRUE(staysShown(ok, std::chrono::milliseconds(50)));

    // Outside a cursor file, an unreadable image is the caller's error.
    EXPECT_ANY_THROW(g_mouse.addCursor("gone", "/gone", Point(0, 0)));
    // The name must not stay registered after the throw, or a later push would find a cursor
    // without an image.
    EXPECT_EQ(g_mouse.getCursorId("gone"), -1);
}

} // namespace
