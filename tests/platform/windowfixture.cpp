/*
 * Runs window tests against one real X11 window and drives it with synthetic input from xdotool.
 * The window is opened once per process, and the outcome is kept in a flag that decides whether a
 * test may start. Each test then hooks its own callbacks into the shared window and detaches them
 * at its end. Events reach the test only while the loop is being pumped, so a test causes input,
 * pumps or settles, and then compares the recorded events, usually in their text form.
 */
#include "windowfixture.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "childprocess.h"
#include "common/privatedisplay.h"
#include "core/clock.h"
#include "events/eventdispatcher.h"

namespace {

// Stays false when no private display could be had or when focus did not arrive within 30 seconds;
// SetUp turns that into a failure.
bool s_available = false;

} // namespace

void WindowTest::SetUpTestSuite()
{
    // googletest calls this once for each suite, also for suites of derived fixtures, so the guard
    // keeps the one window from being initialised twice.
    static bool initialised = false;
    if (initialised)
        return;
    initialised = true;
    // Keyboard focus, stacking and the pointer belong to this process alone.
    if (!usePrivateDisplay())
        return;
    // Nobody answers a fatal-error box in a test run.
    ::setenv("CI", "1", 0);
    g_dispatcher.init();
    window().init();
    window().setTitle("korvalin test");
    window().show();
    // The window takes the keyboard itself once it is mapped.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // pumpUntil needs a fixture object, which does not exist yet at suite level, so the loop is
    // turned by hand here.
    while (!window().hasFocus() && std::chrono::steady_clock::now() < deadline) {
        g_clock.update();
        window().poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    s_available = window().hasFocus();
}

void WindowTest::SetUp()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no X display";
    ASSERT_TRUE(s_available) << "the window did not open with the keyboard on its own display";
    window().setOnInputEvent([this](const InputEvent& event) { m_events.push_back(event); });
    window().setOnResize([this](const Size& size) {
        ++m_resizes;
        m_lastResize = size;
    });
    window().setOnClose([this] { ++m_closes; });
    // Drain what earlier tests left behind, and take the keyboard back if a
    // test gave it away.
    pumpUntil([] { return true; });
    if (!window().hasFocus()) {
        xdotool({"windowfocus", "--sync", windowId()});
        ASSERT_TRUE(pumpUntil([] { return window().hasFocus(); }));
    }
    m_events.clear();
    m_hasWindow = true;
}

void WindowTest::TearDown()
{
    // The callbacks capture this fixture, which dies after the test while the window lives on.
    window().setOnInputEvent(nullptr);
    window().setOnResize(nullptr);
    window().setOnClose(nullptr);
}

X11Window& WindowTest::window()
{
    return static_cast<X11Window&>(g_window);
}

std::string WindowTest::windowId()
{
    return std::to_string(window().getNativeWindow());
}

bool WindowTest::pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        g_clock.update();
        window().poll();
        g_dispatcher.poll();
        // Checked after a full turn and before the deadline, so even a limit of zero gives the
        // condition one chance.
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void WindowTest::xdotool(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    // A fatal assertion leaves only this function; the calling test carries on.
    ASSERT_EQ(runChild(argv).exitCode, 0) << argv[1];
}

void WindowTest::settle()
{
    // An index survives the vector growing while events arrive, and it keeps an older F12 from
    // passing as the sentinel.
    const size_t before = m_events.size();
    xdotool({"key", "F12"});
    const auto isSentinelUp = [](const InputEvent& e) { return e.type == Fw::KeyUpInputEvent && e.keyCode == Fw::KeyF12; };
    ASSERT_TRUE(pumpUntil([&] {
        return std::any_of(m_events.begin() + static_cast<long>(before), m_events.end(), isSentinelUp);
    }));
    std::erase_if(m_events, [](const InputEvent& e) { return e.keyCode == Fw::KeyF12; });
}

std::string describe(const InputEvent& event)
{
    static const char* const names[] = {"none", "text", "down", "press", "up", "mouse-press", "mouse-release", "move", "wheel"};
    // Indexed by the event type, so the order must follow the enum: type 3 with key 65 and
    // modifiers 2 gives "press key=65 mods=2".
    std::string text = names[event.type];
    if (event.keyCode)
        text += " key=" + std::to_string(event.keyCode);
    if (event.mouseButton)
        text += " button=" + std::to_string(event.mouseButton);
    if (event.wheelDirection)
        text += " wheel=" + std::to_string(event.wheelDirection);
    if (!event.keyText.empty())
        text += " text=" + event.keyText;
    if (event.keyboardModifiers)
        text += " mods=" + std::to_string(event.keyboardModifiers);
    return text;
}

std::vector<std::string> describe(const std::vector<InputEvent>& events)
{
    std::vector<std::string> texts;
    for (const InputEvent& event : events)
        texts.push_back(describe(event));
    return texts;
}
