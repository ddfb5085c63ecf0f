/*
 * Checks a timed progress widget on a clock that the tests set by hand, so no test waits for real
 * time. Moving the clock also polls the dispatcher, which runs the widget's scheduled updates, and
 * these call Lua handlers that log into a list. The draw test needs no run: it sets percentages
 * directly and reads pixels.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/clock.h"
#include "events/eventdispatcher.h"
#include "lua/luacalls.h"
#include "lua/luainterface.h"
#include "ui/uidrawtest.h"
#include "view/uiprogressrect.h"

namespace {

constexpr int64_t Start = 1'000'000;

// Takes milliseconds since Start, not since the last call, and sets the clock in microseconds. The
// poll then runs the updates that are due at that time.
void at(int64_t millis)
{
    g_clock.setMicros((Start + millis) * 1000);
    g_dispatcher.poll();
}

// A progress widget on a driven clock whose events append to the Lua list
// `events` as "update(percent,remaining,elapsed)" and "finish".
class UIProgressRectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The static makes the dispatcher start once per process, however many tests use this
        // fixture.
        static const bool s_dispatcher = (g_dispatcher.init(), true);
        (void)s_dispatcher;
        g_clock.setMicros(Start * 1000);
        g_lua.init();
        g_lua.registerClass<UIWidget>();
        g_lua.registerClass<UIProgressRect, UIWidget>();
        m_widget = std::make_shared<UIProgressRect>();
        g_lua.pushObject(m_widget);
        g_lua.setGlobal("widget");
        g_lua.runBuffer("events = {}\n"
                        "function widget.onProgressUpdate(self, percent, remaining, elapsed)\n"
                        "  table.insert(events, string.format('update(%g,%d,%d)', percent, remaining, elapsed))\n"
                        "end\n"
                        "function widget.onProgressFinish(self) table.insert(events, 'finish') end",
                        "=progress");
    }
    void TearDown() override
    {
        // Order matters: the run is stopped, the reference dropped, and the poll lets posted tasks
        // run while the Lua state still exists.
        m_widget->stop();
        m_widget.reset();
        g_dispatcher.poll();
        g_lua.terminate();
    }

    // Reading leaves the list as it is, so events pile up until clearEvents. A second read with
    // the same result shows that nothing was added.
    static std::string events()
    {
        g_lua.evaluateExpression("table.concat(events, ' ')");
        return g_lua.popValue<std::string>();
    }
    static void clearEvents() { g_lua.runBuffer("events = {}", "=progress"); }

    std::shared_ptr<UIProgressRect> m_widget;
};

} // namespace

TEST_F(UIProgressRectTest, PercentsAreClampedToZeroAndAHundred)
{
    const struct
    {
        float given;
        float stored;
    } cases[] = {{150, 100}, {-3, 0}, {42.5f, 42.5f}};
    for (const auto& c : cases) {
        m_widget->setPercent(c.given);
        EXPECT_EQ(m_widget->getPercent(), c.stored) << c.given;
    }
}

TEST_F(UIProgressRectTest, StyleKeysSetPercentDurationAndWhatIsShown)
{
    m_widget->setStyleFromNode(makeStyle("UIProgressRect", {{"percent", "130"}, {"duration", "1500"},
                                                             {"show-time", "false"}}));
    EXPECT_EQ(m_widget->getPercent(), 100);
    EXPECT_EQ(m_widget->getDuration(), 1500u);
    m_widget->start();
    EXPECT_EQ(m_widget->getText(), "") << "show-time false writes no time";
}

TEST_F(UIProgressRectTest, AZeroDurationFinishesAtOnceWithoutRunning)
{
    m_widget->setText("old");
    // No duration was set, so it is 0 and the start itself reports 100 percent, finishes and
    // clears the old text.
    m_widget->start();
    EXPECT_EQ(events(), "update(100,0,0) finish");
    EXPECT_FALSE(m_widget->isRunning());
    EXPECT_EQ(m_widget->getText(), "");
    EXPECT_EQ(m_widget->getPercent(), 100);
}

TEST_F(UIProgressRectTest, ATimedRunCountsDownEveryHundredMillisecondsAndFinishesOnce)
{
    m_widget->setDuration(2500);
    m_widget->start();
    EXPECT_TRUE(m_widget->isRunning());
    EXPECT_EQ(m_widget->getText(), "2.5s") << "the first update runs in the same frame";
    EXPECT_EQ(events(), "update(0,2500,0)");
    clearEvents();

    // 100 of 2500 ms is 4 percent, with 2400 ms left.
    at(100);
    EXPECT_EQ(events(), "update(4,2400,100)");
    EXPECT_EQ(m_widget->getText(), "2.4s");
    at(50);
    EXPECT_EQ(events(), "update(4,2400,100)") << "no update between two beats";
    // The run ends at 2500; the extra beat at 2600 would expose a second finish.
    for (int64_t t = 200; t <= 2600; t += 100)
        at(t);
    EXPECT_FALSE(m_widget->isRunning());
    EXPECT_EQ(m_widget->getPercent(), 100);
    EXPECT_EQ(m_widget->getTimeElapsed(), 2500u);
    EXPECT_EQ(m_widget->getText(), "") << "nothing remains, so no text";
    const std::string all = events();
    // The first and last match coincide when there is one finish or none; the next check rules out
    // none.
    EXPECT_EQ(all.find("finish"), all.rfind("finish"));
    EXPECT_NE(all.find("update(100,0,2500) finish"), std::string::npos) << all;
}

TEST_F(UIProgressRectTest, StopKeepsThePercentTheTextAndTheLastUpdatesElapsedTime)
{
    m_widget->setDuration(12000);
    m_widget->start();
    at(100);
    at(200);
    at(250);
    m_widget->stop();
    EXPECT_FALSE(m_widget->isRunning());
    // The last beat was at 200 ms, and the stop at 250 does not count the 50 ms since.
    EXPECT_EQ(m_widget->getTimeElapsed(), 200u);
    // 11800 ms remained at that beat, so whole seconds are rounded and not cut, which would give
    // 11.
    EXPECT_EQ(m_widget->getText(), "12s");
    const float percent = m_widget->getPercent();
    at(1000);
    EXPECT_EQ(m_widget->getPercent(), percent) << "no update after a stop";

    m_widget->showTime(false);
    EXPECT_EQ(m_widget->getText(), "");
    m_widget->showTime(true);
    EXPECT_EQ(m_widget->getText(), "") << "turned on while idle, it writes nothing";
}

TEST_F(UIProgressRectTest, RemainingTimeReadsInWholeTenthsOrHundredthsOfSeconds)
{
    EXPECT_EQ(UIProgressRect::formatRemaining(12000), "12s");
    EXPECT_EQ(UIProgressRect::formatRemaining(3400), "3.4s");
    EXPECT_EQ(UIProgressRect::formatRemaining(250), "0.25s");
    EXPECT_EQ(UIProgressRect::formatRemaining(0), "");
}

TEST_F(UIProgressRectTest, APendingUpdateDoesNotKeepADroppedWidgetRunning)
{
    m_widget->setDuration(10000);
    m_widget->start();
    at(0); // what the text change posted runs
    std::weak_ptr<UIProgressRect> weak = m_widget;
    // Lua holds the widget through the global, so that reference must be collected before the weak
    // pointer can expire.
    g_lua.runBuffer("widget = nil collectgarbage() collectgarbage()", "=progress");
    m_widget.reset();
    EXPECT_TRUE(weak.expired()) << "the scheduled update holds no reference";
    clearEvents();
    at(100);
    EXPECT_EQ(events(), "");
    // TearDown calls stop through m_widget, so the fixture needs a widget again.
    m_widget = std::make_shared<UIProgressRect>();
}

TEST_F(UIProgressRectTest, ADestroyedWidgetStopsAtItsNextUpdate)
{
    m_widget->setDuration(10000);
    m_widget->start();
    m_widget->destroy();
    clearEvents();
    at(100);
    EXPECT_FALSE(m_widget->isRunning());
    at(200);
    EXPECT_EQ(events(), "");
}

namespace {

// Adds nothing to its base; it gives the draw test a suite of its own, since tests of one suite
// must share one fixture class.
class UIProgressRectDrawTest : public UIDrawTest
{
};

} // namespace

TEST_F(UIProgressRectDrawTest, WedgesCoverWhatIsNotDoneClockwiseFromTwelve)
{
    if (IsSkipped())
        return;
    auto widget = addWidget<UIProgressRect>();
    widget->setRect(Rect(20, 20, 40, 40));
    widget->setBackgroundColor(Color::red);
    const Rgba red{255, 0, 0, 255};
    const Rgba black{0, 0, 0, 255};

    widget->setPercent(0);
    drawFrame();
    // The corner points lie about 25 pixels from the centre, beyond the half width of 20, so a
    // cover shaped as an inscribed circle would miss them.
    for (const Point& p : {Point(22, 22), Point(57, 22), Point(22, 57), Point(57, 57), Point(40, 40)})
        EXPECT_EQ(pixel(p.x, p.y), red) << "all covered at 0: " << p.x << "," << p.y;

    widget->setPercent(50);
    drawFrame();
    // Half done, clockwise from twelve, is the whole right side; the background colour stays on
    // the left.
    EXPECT_EQ(pixel(50, 30), black) << "the top right quarter is done";
    EXPECT_EQ(pixel(50, 50), black) << "the bottom right quarter is done";
    EXPECT_EQ(pixel(30, 30), red) << "the top left quarter is not";
    EXPECT_EQ(pixel(30, 50), red) << "the bottom left quarter is not";

    widget->setPercent(100);
    drawFrame();
    for (const Point& p : {Point(22, 22), Point(57, 57), Point(40, 40)})
        EXPECT_EQ(pixel(p.x, p.y), black) << "nothing covered at 100: " << p.x << "," << p.y;
}
