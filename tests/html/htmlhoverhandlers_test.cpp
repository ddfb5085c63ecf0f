#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "events/eventdispatcher.h"
#include "html/htmlnode.h"
#include "ui/mouseevents.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

// Hover handlers of a document's elements that change the tree while the
// hovered chain is walked: a tooltip that goes when the pointer leaves it.
// No window runs here: the pointer stays at the origin.

using ::testing::ElementsAre;

namespace {

using Log = std::vector<std::string>;

class HandlerWidget : public UIWidget
{
public:
    explicit HandlerWidget(Log& log) : m_log(log) {}
    void onHoverChange(bool hovered) override
    {
        m_log.push_back(getId() + (hovered ? " hover" : " unhover"));
        if (!hovered && onUnhover)
            std::exchange(onUnhover, nullptr)();
    }

    std::function<void()> onUnhover;

private:
    Log& m_log;
};

class HtmlHoverHandlersTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { g_dispatcher.init(); }
    void SetUp() override { g_ui.init(); }
    void TearDown() override
    {
        g_ui.terminate();
        g_dispatcher.poll();
    }

    // Elements nested one in the next, each covering the pointer.
    std::vector<std::shared_ptr<HandlerWidget>> nest(const std::vector<std::string>& ids)
    {
        std::vector<std::shared_ptr<HandlerWidget>> widgets;
        UIWidgetPtr parent = g_ui.getRootWidget();
        for (const std::string& id : ids) {
            auto widget = std::make_shared<HandlerWidget>(m_log);
            widget->setId(id);
            widget->setHtmlNode(HtmlNode::create(HtmlNodeType::Element, "div"));
            widget->setRect(Rect(0, 0, 100, 100));
            parent->addChild(widget);
            widgets.push_back(widget);
            parent = widget;
        }
        sendMouseEvent(Fw::MouseMoveInputEvent, Point(0, 0));
        m_log.clear();
        return widgets;
    }

    Log m_log;
};

// Each element that leaves hears it once; the destroyed one hears it as the
// hovered widget that it was.
TEST_F(HtmlHoverHandlersTest, AnElementThatDestroysAnotherWhenLeftLetsEveryOtherHearItOnce)
{
    const auto widgets = nest({"outer", "middle", "inner", "innermost"});
    widgets[1]->onUnhover = [innermost = widgets[3]] { innermost->destroy(); };
    widgets[1]->hide();
    g_dispatcher.poll();
    EXPECT_THAT(m_log, ElementsAre("middle unhover", "inner unhover", "innermost unhover", "outer hover"));
    EXPECT_EQ(g_ui.getHoveredWidget(), widgets[0]);
    EXPECT_TRUE(widgets[0]->isHovered());
}

// A widget destroyed by a handler of the walk never becomes the hovered one.
TEST_F(HtmlHoverHandlersTest, AnElementThatDestroysItsAncestorsWhenLeftLeavesNothingHovered)
{
    const auto widgets = nest({"outer", "middle", "inner"});
    widgets[2]->onUnhover = [outer = widgets[0]] { outer->destroy(); };
    widgets[2]->hide();
    g_dispatcher.poll();
    EXPECT_THAT(m_log, ElementsAre("inner unhover", "inner unhover"));
    EXPECT_EQ(g_ui.getHoveredWidget(), nullptr);
}

} // namespace
