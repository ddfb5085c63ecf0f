#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dom/htmlnode.h"
#include "events/eventdispatcher.h"
#include "platform/platformwindow.h"
#include "ui/mouseevents.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

// The widgets of an HTML document are pressed and hovered as a chain, as CSS
// does for the ancestors of the element under the pointer, and their hover
// handlers may change the tree while the chain is walked (a tooltip that goes
// when the pointer leaves it). No window runs here: the pointer stays at the
// origin.

using ::testing::ElementsAre;

namespace {

using Log = std::vector<std::string>;

class ChainWidget : public UIWidget
{
public:
    explicit ChainWidget(Log& log) : m_log(log) {}
    void onHoverChange(bool hovered) override
    {
        m_log.push_back(getId() + (hovered ? " hover" : " unhover"));
        if (!hovered && onUnhover)
            std::exchange(onUnhover, nullptr)();
    }
    bool onClick(const Point&) override
    {
        m_log.push_back(getId() + " click");
        return false;
    }

    // Runs once, when the widget is next left.
    std::function<void()> onUnhover;

private:
    Log& m_log;
};

class HtmlInputTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { g_dispatcher.init(); }
    void SetUp() override
    {
        g_ui.init();
        g_ui.resize(Size(200, 200));
    }
    void TearDown() override
    {
        g_ui.terminate();
        g_dispatcher.poll();
    }

    std::shared_ptr<ChainWidget> element(const UIWidgetPtr& parent, const std::string& id, const Rect& rect)
    {
        auto widget = std::make_shared<ChainWidget>(m_log);
        widget->setId(id);
        widget->setHtmlNode(HtmlNode::create(HtmlNodeType::Element, "div"));
        widget->setRect(rect);
        parent->addChild(widget);
        return widget;
    }

    // Elements nested one in the next, each covering the pointer, hovered.
    std::vector<std::shared_ptr<ChainWidget>> nest(const std::vector<std::string>& ids)
    {
        std::vector<std::shared_ptr<ChainWidget>> widgets;
        UIWidgetPtr parent = g_ui.getRootWidget();
        for (const std::string& id : ids) {
            widgets.push_back(element(parent, id, Rect(0, 0, 100, 100)));
            parent = widgets.back();
        }
        sendMouseEvent(Fw::MouseMoveInputEvent, Point(0, 0));
        m_log.clear();
        return widgets;
    }

    Log m_log;
};

TEST_F(HtmlInputTest, APressHoldsTheWholeChainAndTheReleaseClicksItOutermostFirst)
{
    const auto outer = element(g_ui.getRootWidget(), "outer", Rect(0, 0, 100, 100));
    const auto inner = element(outer, "inner", Rect(10, 10, 50, 50));
    // A sibling below the inner element still joins: elements let the
    // search go on.
    const auto below = element(outer, "below", Rect(0, 0, 30, 30));
    outer->lowerChild(below);

    sendMouseEvent(Fw::MousePressInputEvent, Point(20, 20));
    EXPECT_EQ(g_ui.getPressedWidget(), inner);
    EXPECT_TRUE(inner->isPressed());
    EXPECT_TRUE(below->isPressed());
    EXPECT_TRUE(outer->isPressed());

    sendMouseEvent(Fw::MouseReleaseInputEvent, Point(20, 20));
    EXPECT_THAT(m_log, ElementsAre("outer click", "below click", "inner click"));
    EXPECT_FALSE(inner->isPressed());
    EXPECT_FALSE(outer->isPressed());
    EXPECT_EQ(g_ui.getPressedWidget(), nullptr);

    // A release outside an element of the chain does not click it.
    m_log.clear();
    sendMouseEvent(Fw::MousePressInputEvent, Point(20, 20));
    sendMouseEvent(Fw::MouseReleaseInputEvent, Point(80, 80));
    EXPECT_THAT(m_log, ElementsAre("outer click"));
}

TEST_F(HtmlInputTest, HoverCoversTheChainUnderThePointer)
{
    const auto outer = element(g_ui.getRootWidget(), "outer", Rect(0, 0, 100, 100));
    const auto inner = element(outer, "inner", Rect(0, 0, 50, 50));
    sendMouseEvent(Fw::MouseMoveInputEvent, Point(0, 0));
    // The hovered element hears its hover as a member of the chain and as
    // the hovered widget.
    EXPECT_THAT(m_log, ElementsAre("inner hover", "outer hover", "inner hover"));
    EXPECT_TRUE(inner->isHovered());
    EXPECT_TRUE(outer->isHovered());

    m_log.clear();
    inner->hide();
    g_dispatcher.poll();
    EXPECT_THAT(m_log, ElementsAre("inner unhover", "inner unhover", "outer hover"));
    EXPECT_FALSE(inner->isHovered());
    EXPECT_TRUE(outer->isHovered());
    EXPECT_EQ(g_ui.getHoveredWidget(), outer);

    // A destroyed element leaves the chain.
    outer->destroy();
    g_dispatcher.poll();
    EXPECT_EQ(g_ui.getHoveredWidget(), nullptr);
}

// Each element that leaves hears it once; the destroyed one hears it as the
// hovered widget that it was.
TEST_F(HtmlInputTest, AnElementThatDestroysAnotherWhenLeftLetsEveryOtherHearItOnce)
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
TEST_F(HtmlInputTest, AnElementThatDestroysItsAncestorsWhenLeftLeavesNothingHovered)
{
    const auto widgets = nest({"outer", "middle", "inner"});
    widgets[2]->onUnhover = [outer = widgets[0]] { outer->destroy(); };
    widgets[2]->hide();
    g_dispatcher.poll();
    EXPECT_THAT(m_log, ElementsAre("inner unhover", "inner unhover"));
    EXPECT_EQ(g_ui.getHoveredWidget(), nullptr);
}

} // namespace
