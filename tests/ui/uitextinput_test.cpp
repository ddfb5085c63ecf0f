#include <gtest/gtest.h>

#include <string>

#include "ui/mouseevents.h"
#include "platform/platformwindow.h"
#include "ui/textwidgettest.h"
#include "ui/uimanager.h"

// Text events under the pointer: clicks on them and the pointer entering
// and leaving them reach the widget's Lua handlers. No window runs here,
// so the pointer stays at the origin; the text event is laid out there.

namespace {

class TextInputTest : public TextWidgetTest
{
protected:
    void SetUp() override
    {
        TextWidgetTest::SetUp();
        g_ui.init();
        g_ui.resize(Size(200, 100));
        g_lua.runBuffer("heard = ''", "test");
    }
    void TearDown() override
    {
        g_ui.terminate();
        TextWidgetTest::TearDown();
    }

    // A widget in the root whose handlers append "<event> <text>;" to heard.
    std::shared_ptr<TextWidget> listening(const Rect& rect, const std::string& events)
    {
        auto widget = widgetAt(rect);
        g_ui.getRootWidget()->addChild(widget);
        widget->setTextAlign(Fw::AlignTopLeft);
        // The areas are laid out when listening starts (and at each draw).
        widget->setText("[text-event]ab[/text-event] cd");
        widget->applyStyle(style("S\n  events: " + events + "\n"
                                 "  @onTextClick: function(self, text) heard = heard .. 'click ' .. text .. ';' end\n"
                                 "  @onClick: function(self) heard = heard .. 'onClick;' end\n"
                                 "  @onTextHoverChange: function(self, text, on) "
                                 "heard = heard .. (on and 'enter ' or 'leave ') .. text .. ';' end\n"));
        return widget;
    }

    static void click(const Point& point)
    {
        sendMouseEvent(Fw::MousePressInputEvent, point);
        sendMouseEvent(Fw::MouseReleaseInputEvent, point);
    }

    static std::string heard()
    {
        g_lua.getGlobal("heard");
        return g_lua.popString();
    }
};

TEST_F(TextInputTest, AClickOnATextEventTellsItsTextBeforeTheClick)
{
    ASSERT_EQ(g_window.getMousePosition(), Point(0, 0));
    const auto both = listening(Rect(0, 0, 100, 20), "text-click");
    click(Point(2, 5));
    // Beside the event ("cd"): the click alone.
    click(Point(20, 5));
    EXPECT_EQ(heard(), "click ab;onClick;onClick;");

    // Without the listener the text is not looked for.
    both->removeEventListener(Fw::EventTextClick);
    click(Point(2, 5));
    EXPECT_EQ(heard(), "click ab;onClick;onClick;onClick;");
}

TEST_F(TextInputTest, ThePointerEnteringAndLeavingATextEventIsTold)
{
    const auto widget = listening(Rect(0, 0, 100, 20), "text-hover");
    sendMouseEvent(Fw::MouseMoveInputEvent, Point(0, 0));
    sendMouseEvent(Fw::MouseMoveInputEvent, Point(0, 0));
    EXPECT_EQ(heard(), "enter ab;");

    // Another widget taking the hover ends it.
    const auto cover = widgetAt(Rect(0, 0, 10, 10));
    g_ui.getRootWidget()->addChild(cover);
    g_dispatcher.poll();
    EXPECT_EQ(heard(), "enter ab;leave ab;");
    EXPECT_EQ(g_ui.getHoveredWidget(), cover);
}

} // namespace
