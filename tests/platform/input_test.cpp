/*
 * Feeds real X11 input to a window, through xdotool or the XTest extension, and checks the events
 * that the window reports. A test sends its input, uses settle or pumpUntil to let it arrive, and
 * then compares m_events, mostly as text made by describe. Events pile up in m_events, so tests
 * with several steps clear it in between. Key mappings, key delays and display density are put
 * back by the tests that change them.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "windowfixture.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class InputTest : public WindowTest {};

TEST_F(InputTest, KeyStrokesGiveDownPressTextUp)
{
    // `commands` is one xdotool argument list and `expected` the exact sequence of events. The key
    // code stays 65 for both a and A; Shift shows only in mods=4 and in the text.
    struct Case { std::vector<std::string> commands; std::vector<std::string> expected; };
    const Case cases[] = {
        {{"key", "a"}, {"down key=65", "press key=65", "text text=a", "up key=65"}},
        {{"keydown", "shift", "key", "a", "keyup", "shift"},
         {"down key=65 mods=4", "press key=65 mods=4", "text text=A mods=4", "up key=65 mods=4"}},
        // Control characters type nothing; the modifier keys give no events.
        {{"keydown", "ctrl", "key", "c", "keyup", "ctrl"}, {"down key=67 mods=1", "press key=67 mods=1", "up key=67 mods=1"}},
        // Alt combinations are system keys: no text.
        {{"keydown", "alt", "key", "x", "keyup", "alt"}, {"down key=88 mods=2", "press key=88 mods=2", "up key=88 mods=2"}},
        {{"key", "Return", "BackSpace", "Delete", "Escape"},
         {"down key=5", "press key=5", "up key=5", "down key=3", "press key=3", "up key=3",
          "down key=7", "press key=7", "up key=7", "down key=1", "press key=1", "up key=1"}},
        {{"key", "F5", "F6", "Home", "space", "Super_L"},
         {"down key=132", "press key=132", "up key=132", "down key=134", "press key=134", "up key=134",
          "down key=10", "press key=10", "up key=10", "down key=32", "press key=32", "text text= ", "up key=32",
          "down key=25", "press key=25", "up key=25"}},
        {{"key", "1", "slash", "bracketleft", "keydown", "shift", "key", "1", "keyup", "shift"},
         {"down key=49", "press key=49", "text text=1", "up key=49",
          "down key=47", "press key=47", "text text=/", "up key=47",
          "down key=91", "press key=91", "text text=[", "up key=91",
          "down key=49 mods=4", "press key=49 mods=4", "text text=! mods=4", "up key=49 mods=4"}},
    };
    for (const Case& c : cases) {
        m_events.clear();
        xdotool(c.commands);
        settle();
        EXPECT_THAT(describe(m_events), ElementsAreArray(c.expected)) << ::testing::PrintToString(c.commands);
    }
    // m_events still holds the last case, whose first event is the key-down of 1; a fresh key-down
    // carries no repeat time.
    EXPECT_EQ(m_events.front().autoRepeatTicks, 0);
}

TEST_F(InputTest, TextOutsideAsciiArrivesAsLatin1)
{
    // Give two spare key codes symbols that the test keyboard lacks, so that
    // xdotool types them without remapping behind our back.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    int minCode = 0;
    int maxCode = 0;
    XDisplayKeycodes(display, &minCode, &maxCode);
    std::vector<int> spare;
    // Searches from the highest key code down and stops at the second free one.
    for (int code = maxCode; code >= minCode && spare.size() < 2; --code) {
        int perCode = 0;
        KeySym* syms = XGetKeyboardMapping(display, static_cast<KeyCode>(code), 1, &perCode);
        // A key code counts as spare only if none of its symbols is set.
        bool empty = true;
        for (int i = 0; i < perCode; ++i)
            empty = empty && syms[i] == NoSymbol;
        XFree(syms);
        if (empty)
            spare.push_back(code);
    }
    // Must hold before the mapping is changed, as both entries are used below.
    ASSERT_EQ(spare.size(), 2u);
    // Two symbols for each code: the first is typed plain, the second with Shift.
    KeySym umlaut[] = {XStringToKeysym("udiaeresis"), XStringToKeysym("Udiaeresis")};
    KeySym euro[] = {XStringToKeysym("EuroSign"), XStringToKeysym("EuroSign")};
    XChangeKeyboardMapping(display, spare[0], 2, umlaut, 1);
    XChangeKeyboardMapping(display, spare[1], 2, euro, 1);
    // Makes the server apply the new mapping before settle lets the window hear of it.
    XSync(display, False);
    settle();

    xdotool({"key", "udiaeresis", "EuroSign"});
    settle();
    // The two codes are emptied again before the result is checked, so a failed check leaves no
    // changed keyboard for the next test.
    KeySym none[] = {NoSymbol, NoSymbol};
    XChangeKeyboardMapping(display, spare[0], 2, none, 1);
    XChangeKeyboardMapping(display, spare[1], 2, none, 1);
    XCloseDisplay(display);

    std::string text;
    for (const InputEvent& e : m_events)
        if (e.type == Fw::KeyTextInputEvent)
            text += e.keyText;
    // The euro sign has no Latin-1 byte and is dropped.
    EXPECT_EQ(text, "\xfc");
}

TEST_F(InputTest, HeldKeyRepeatsPressesAtItsDelay)
{
    struct Case { int delay; };
    for (const Case c : {Case{30}, Case{200}}) {
        m_events.clear();
        window().setKeyDelay(Fw::KeyA, static_cast<uint8_t>(c.delay));
        xdotool({"keydown", "a"});
        // Counts the first press together with its repeats, so four presses mean at least three
        // repeats.
        const auto presses = [&] {
            return std::count_if(m_events.begin(), m_events.end(), [](const InputEvent& e) { return e.type == Fw::KeyPressInputEvent; });
        };
        ASSERT_TRUE(pumpUntil([&] { return presses() >= 4; }));
        EXPECT_TRUE(window().isKeyPressed(Fw::KeyA));
        xdotool({"keyup", "a"});
        settle();
        window().setKeyDelay(Fw::KeyA, PlatformWindow::DefaultKeyDelay);

        // One key-down, four presses and the key-up make six; text events come on top.
        ASSERT_GE(m_events.size(), 6u);
        EXPECT_EQ(describe(m_events[0]), "down key=65");
        EXPECT_EQ(describe(m_events[1]), "press key=65");
        EXPECT_EQ(m_events[1].autoRepeatTicks, 0);
        EXPECT_EQ(describe(m_events.back()), "up key=65");
        EXPECT_FALSE(window().isKeyPressed(Fw::KeyA));

        // Repeats come at least one delay apart, counted from the first press.
        int previous = 0;
        int repeats = 0;
        for (const InputEvent& e : m_events) {
            if (e.type != Fw::KeyPressInputEvent || e.autoRepeatTicks == 0)
                continue;
            EXPECT_EQ(e.keyCode, Fw::KeyA);
            // autoRepeatTicks counts from the first press, so the gap is the difference between
            // neighbours. With a delay of 30, values of 30, 61 and 92 give gaps of 30, 31 and 31;
            // the first repeat is measured from 0.
            EXPECT_GE(e.autoRepeatTicks - previous, c.delay) << "delay " << c.delay;
            previous = e.autoRepeatTicks;
            ++repeats;
        }
        EXPECT_GE(repeats, 3);
        // Only one key-down however long the key is held.
        EXPECT_EQ(std::count_if(m_events.begin(), m_events.end(), [](const InputEvent& e) { return e.type == Fw::KeyDownInputEvent; }), 1);
    }
}

// xdotool presses Num Lock on its own around keypad symbols; the keypad
// test drives the physical keys through XTest instead.
class KeypadTest : public InputTest
{
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be checked before
        // going on.
        if (IsSkipped())
            return;
        m_display = XOpenDisplay(nullptr);
        ASSERT_NE(m_display, nullptr);
        // The modifier bit of Num Lock depends on the keyboard mapping, so it is asked for and not
        // assumed.
        m_numLockMask = XkbKeysymToModifiers(m_display, XK_Num_Lock);
        ASSERT_NE(m_numLockMask, 0u);
        // The test's first expectations need Num Lock off.
        ASSERT_FALSE(numLockOn());
    }
    // Runs after a skipped or failed SetUp too, when the display may be null. Num Lock belongs to
    // the X server and not to this connection, so it would stay on for later tests if it were not
    // tapped off.
    void TearDown() override
    {
        if (m_display) {
            if (numLockOn())
                tap(XK_Num_Lock);
            XCloseDisplay(m_display);
        }
        InputTest::TearDown();
    }

    // The symbol serves only to find the physical key: XK_KP_Home means the keypad's 7 key whether
    // Num Lock is on or off. XSync makes the server take each event before the next is sent.
    void fake(KeySym physicalKey, bool press)
    {
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, physicalKey), press ? True : False, CurrentTime);
        XSync(m_display, False);
    }
    void tap(KeySym physicalKey)
    {
        fake(physicalKey, true);
        fake(physicalKey, false);
    }
    bool numLockOn()
    {
        XkbStateRec state{};
        XkbGetState(m_display, XkbUseCoreKbd, &state);
        // Looks at the locked modifiers, so a Num Lock key that is merely held does not count by
        // itself.
        return (state.locked_mods & m_numLockMask) != 0;
    }

    Display* m_display{nullptr};
    unsigned int m_numLockMask{0};
};

TEST_F(KeypadTest, KeypadFollowsNumLock)
{
    // Num Lock off: keypad 7 is the keypad's Home, the cursor block's Home is Home.
    tap(XK_KP_Home);
    tap(XK_Home);
    settle();
    // The two keys share the name Home but not the code: 148 on the keypad, 10 in the cursor
    // block.
    EXPECT_THAT(describe(m_events), ElementsAre("down key=148", "press key=148", "up key=148", "down key=10", "press key=10", "up key=10"));

    // Releasing Num Lock while keypad 4 is held releases keypad 4 first.
    m_events.clear();
    fake(XK_KP_Left, true);
    tap(XK_Num_Lock);
    fake(XK_KP_Left, false);
    settle();
    ASSERT_TRUE(numLockOn());
    // Keypad 4 goes up (145) just before Num Lock does (18), and its real release afterwards adds
    // no second key-up.
    EXPECT_THAT(describe(m_events), ElementsAre("down key=145", "press key=145", "down key=18", "press key=18", "up key=145", "up key=18"));

    // Num Lock on: keypad 7 types a seven and is no key.
    m_events.clear();
    // Num Lock is still on from the step before; TearDown switches it off.
    tap(XK_KP_Home);
    tap(XK_Home);
    settle();
    EXPECT_THAT(describe(m_events), ElementsAre("text text=7", "down key=10", "press key=10", "up key=10"));
}

TEST_F(InputTest, MouseButtonsWheelAndMotion)
{
    xdotool({"mousemove", "--window", windowId(), "10", "20"});
    settle();
    // mouseMoved is relative, so a first move to a known place is needed: from (10, 20) to (110,
    // 70) gives (100, 50).
    xdotool({"mousemove", "--window", windowId(), "110", "70"});
    settle();
    ASSERT_FALSE(m_events.empty());
    EXPECT_EQ(m_events.back().type, Fw::MouseMoveInputEvent);
    EXPECT_EQ(m_events.back().mousePos, Point(110, 70));
    EXPECT_EQ(m_events.back().mouseMoved, Point(100, 50));
    EXPECT_EQ(window().getMousePosition(), Point(110, 70));

    m_events.clear();
    // X button 3 arrives as button 2 and X button 2 as button 3; 4 and 5 are the wheel, and 8 and
    // 9 become buttons 4 and 5. Seven clicks give twelve events, as a wheel step has no release.
    xdotool({"click", "1", "click", "3", "click", "2", "click", "4", "click", "5", "click", "8", "click", "9"});
    settle();
    EXPECT_THAT(describe(m_events),
                ElementsAre("mouse-press button=1", "mouse-release button=1", "mouse-press button=2", "mouse-release button=2",
                            "mouse-press button=3", "mouse-release button=3", "wheel button=3 wheel=1", "wheel button=3 wheel=2",
                            "mouse-press button=4", "mouse-release button=4", "mouse-press button=5", "mouse-release button=5"));
    // Every event carries the position of the last move.
    for (const InputEvent& e : m_events)
        EXPECT_EQ(e.mousePos, Point(110, 70));
}

TEST_F(InputTest, ButtonStateClearsOnlyWhenTheLogicThreadRuns)
{
    xdotool({"mousemove", "--window", windowId(), "50", "50"});
    xdotool({"mousedown", "1"});
    ASSERT_TRUE(pumpUntil([&] { return !m_events.empty() && m_events.back().type == Fw::MousePressInputEvent; }));
    // Asked about MouseNoButton, the window answers whether any button is down; the last line of
    // this test waits for that to turn false.
    EXPECT_TRUE(window().isMouseButtonPressed(Fw::MouseNoButton));
    EXPECT_TRUE(window().isMouseButtonPressed(Fw::MouseLeftButton));
    EXPECT_FALSE(window().isMouseButtonPressed(Fw::MouseRightButton));

    xdotool({"mouseup", "1"});
    // Polling the window alone delivers the release but keeps the bit.
    const auto released = [&] { return !m_events.empty() && m_events.back().type == Fw::MouseReleaseInputEvent; };
    // Uses poll and not pumpUntil, which would also let the button state clear. The count bounds
    // the wait.
    for (int i = 0; i < 10000 && !released(); ++i)
        window().poll();
    ASSERT_TRUE(released());
    EXPECT_TRUE(window().isMouseButtonPressed(Fw::MouseLeftButton));
    ASSERT_TRUE(pumpUntil([&] { return !window().isMouseButtonPressed(Fw::MouseNoButton); }));
}

TEST_F(InputTest, ACapturedPointerLeftOfTheWindowReadsZero)
{
    // The held button keeps the pointer's events coming to this window after it has left it.
    xdotool({"mousemove", "--window", windowId(), "50", "50", "mousedown", "1"});
    // Root coordinates: left of the window, inside it vertically.
    xdotool({"mousemove", "10", "300"});
    xdotool({"mouseup", "1"});
    settle();
    const auto lastMove = std::find_if(m_events.rbegin(), m_events.rend(), [](const InputEvent& e) { return e.type == Fw::MouseMoveInputEvent; });
    ASSERT_NE(lastMove, m_events.rend());
    // The position left of the window is raised to 0, while the vertical one stays exact: 300 on
    // the screen is 180 in the window, whose top is thus at 120.
    EXPECT_EQ(lastMove->mousePos, Point(0, 180));
    EXPECT_EQ(describe(m_events.back()), "mouse-release button=1");
}

TEST_F(InputTest, PositionsAreDividedByTheDisplayDensity)
{
    window().setDisplayDensity(2.0f);
    xdotool({"mousemove", "--window", windowId(), "301", "100"});
    settle();
    // Put back before the checks, so that a failure cannot leave the density changed.
    window().setDisplayDensity(1.0f);
    ASSERT_FALSE(m_events.empty());
    // 301 / 2 = 150.5 loses its fraction and gives 150; 100 / 2 gives 50.
    EXPECT_EQ(m_events.back().mousePos, Point(150, 50));
}

TEST_F(InputTest, ListenersSeeKeyMessagesAndEventsWithModifiers)
{
    std::vector<InputEvent> heard;
    // The listener is not removed after the test, so it must not hold a reference to the local
    // vector. It writes through a static pointer that is null outside the test, and `added`
    // prevents a second registration if the test is repeated.
    static bool added = false;
    static std::vector<InputEvent>* sink = nullptr;
    sink = &heard;
    if (!added) {
        window().addInputListener([](const InputEvent& e) {
            if (sink)
                sink->push_back(e);
        });
        added = true;
    }

    xdotool({"mousemove", "--window", windowId(), "30", "30"});
    xdotool({"key", "b"});
    xdotool({"keydown", "shift"});
    xdotool({"mousemove", "--window", windowId(), "40", "40"});
    xdotool({"keyup", "shift"});
    settle();
    // Cleared before `heard` goes away, as the listener stays registered.
    sink = nullptr;

    std::erase_if(heard, [](const InputEvent& e) { return e.keyCode == Fw::KeyF12; });
    // A plain move is not heard; key messages always, the shifted move too.
    std::vector<std::string> seen = describe(heard);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "press key=66"), 1) << ::testing::PrintToString(seen);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "up key=66"), 1);
    EXPECT_EQ(std::count_if(heard.begin(), heard.end(), [](const InputEvent& e) {
                  return e.type == Fw::MouseMoveInputEvent && e.mousePos == Point(30, 30);
              }), 0);
    // Shift is held during the second move only, so that move is heard exactly once and carries
    // the modifier.
    EXPECT_EQ(std::count_if(heard.begin(), heard.end(), [](const InputEvent& e) {
                  return e.type == Fw::MouseMoveInputEvent && e.mousePos == Point(40, 40) && e.keyboardModifiers == Fw::KeyboardShiftModifier;
              }), 1);
}

TEST_F(InputTest, AltF4RequestsCloseWithoutKeyEvents)
{
    xdotool({"key", "alt+F4"});
    settle();
    EXPECT_EQ(m_closes, 1);
    // Neither Alt nor F4 shows up as a key event, not even as a release.
    EXPECT_TRUE(m_events.empty()) << ::testing::PrintToString(describe(m_events));
}

TEST_F(InputTest, LosingFocusReleasesHeldKeys)
{
    xdotool({"keydown", "w"});
    ASSERT_TRUE(pumpUntil([&] { return window().isKeyPressed(Fw::KeyW); }));

    // Another window takes the keyboard.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // The window belongs to a separate connection, so the tested window sees a real loss of focus.
    const Window other = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 40, 40, 0, 0, 0);
    XMapWindow(display, other);
    XSync(display, False);
    // X refuses to give the focus to a window that is not viewable, so the mapping has to be
    // complete first.
    ASSERT_TRUE(pumpUntil([&] {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display, other, &attributes) && attributes.map_state == IsViewable;
    }));
    xdotool({"windowfocus", "--sync", std::to_string(other)});
    ASSERT_TRUE(pumpUntil([&] { return !window().hasFocus(); }));
    EXPECT_FALSE(window().isKeyPressed(Fw::KeyW));
    ASSERT_FALSE(m_events.empty());
    // The physical key is still held here, so this key-up comes from the loss of focus.
    EXPECT_EQ(describe(m_events.back()), "up key=87");

    xdotool({"keyup", "w"});
    XDestroyWindow(display, other);
    XCloseDisplay(display);
    // The focus goes back to the tested window, as later tests send their keys to whichever window
    // has it.
    xdotool({"windowfocus", "--sync", windowId()});
    ASSERT_TRUE(pumpUntil([&] { return window().hasFocus(); }));
}
