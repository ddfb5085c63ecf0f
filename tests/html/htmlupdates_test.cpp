/*
 * Schedules HTML updates on widgets and polls the dispatcher to check how the shared update queue
 * is filled and drained. Widgets are given a div node so that they count as part of a document;
 * their pending bits and the global queue count are then compared before and after a poll. The
 * tests cover the budget of one event, repeated scheduling, destroyed widgets and display changes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "dom/htmlnode.h"
#include "events/eventdispatcher.h"
#include "ui/uihtmlupdates.h"
#include "ui/uiwidget.h"

namespace
{

class HtmlUpdatesTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        g_dispatcher.init();
    }
    void TearDown() override
    {
        // The queue is shared by the tests, so leftovers would spoil the counts of the next one.
        // The limit of eight polls keeps a queue that refills itself from hanging the run.
        for (int i = 0; i < 8 && pendingHtmlUpdateCount() > 0; ++i)
            g_dispatcher.poll();
    }

    // `count` widgets of a document under one parent.
    static std::vector<UIWidgetPtr> makeWidgets(const UIWidgetPtr& parent, int count)
    {
        std::vector<UIWidgetPtr> widgets;
        for (int i = 0; i < count; ++i) {
            auto widget = std::make_shared<UIWidget>();
            // Without a node the widget would be outside any document, and scheduling it would do
            // nothing.
            widget->setHtmlNode(HtmlNode::create(HtmlNodeType::Element, "div"));
            parent->addChild(widget);
            widgets.push_back(widget);
        }
        return widgets;
    }

    // Counts widgets, not bits: one with both bits set adds one.
    static int pendingAmong(const std::vector<UIWidgetPtr>& widgets)
    {
        int pending = 0;
        for (const UIWidgetPtr& widget : widgets)
            pending += widget->hasProp(PendingHtmlLayout | PendingHtmlPlacement) ? 1 : 0;
        return pending;
    }
};

TEST_F(HtmlUpdatesTest, LongQueueDrainsInBudgetsWithOtherEventsBetween)
{
    const auto parent = std::make_shared<UIWidget>();
    const std::vector<UIWidgetPtr> widgets = makeWidgets(parent, 3000);
    for (const UIWidgetPtr& widget : widgets)
        widget->scheduleHtmlUpdate(PendingHtmlLayout);
    EXPECT_EQ(pendingHtmlUpdateCount(), 3000u);

    // A plain event that posts itself again each time it runs: one run per
    // poll, before that poll's HTML updates.
    std::vector<int> pendingSeen;
    std::vector<uint32_t> generationsSeen;
    std::function<void()> ticker = [&] {
        pendingSeen.push_back(pendingAmong(widgets));
        generationsSeen.push_back(htmlLayoutGeneration());
        // Stopping after three runs matters because the event refers to locals of this test, which
        // must not be used once the test has returned.
        if (pendingSeen.size() < 3)
            g_dispatcher.addEvent(ticker);
    };
    g_dispatcher.addEvent(ticker);
    // Read before the first poll, so it is the base for the steps counted below.
    const uint32_t generation = htmlLayoutGeneration();

    g_dispatcher.poll();
    EXPECT_EQ(pendingAmong(widgets), 3000 - MaxHtmlUpdatesPerEvent) << "one event serves at most its budget";
    EXPECT_EQ(htmlLayoutGeneration(), generation + 1);
    g_dispatcher.poll();
    EXPECT_EQ(pendingAmong(widgets), 0);
    EXPECT_EQ(pendingHtmlUpdateCount(), 0u);
    g_dispatcher.poll();

    // The ticker runs before the updates of its poll and so sees what the previous poll left: 3000
    // at first, then 3000 - 2048 = 952, then 0. The generation rises by one for each of the two
    // polls that served updates.
    EXPECT_EQ(pendingSeen, (std::vector<int>{3000, 952, 0}));
    EXPECT_EQ(generationsSeen, (std::vector<uint32_t>{generation, generation + 1, generation + 2}));
}

TEST_F(HtmlUpdatesTest, WidgetIsListedOnceWhateverItIsScheduledFor)
{
    const auto parent = std::make_shared<UIWidget>();
    const std::vector<UIWidgetPtr> widgets = makeWidgets(parent, 2);
    widgets[0]->scheduleHtmlUpdate(PendingHtmlLayout);
    widgets[0]->scheduleHtmlUpdate(PendingHtmlPlacement);
    widgets[0]->scheduleHtmlUpdate(PendingHtmlLayout);
    EXPECT_EQ(pendingHtmlUpdateCount(), 1u);
    EXPECT_TRUE(widgets[0]->hasProp(PendingHtmlLayout));
    EXPECT_TRUE(widgets[0]->hasProp(PendingHtmlPlacement));

    // Other bits and widgets outside documents are not scheduled.
    widgets[1]->scheduleHtmlUpdate(PropClipping);
    const auto outside = std::make_shared<UIWidget>();
    outside->scheduleHtmlUpdate(PendingHtmlLayout);
    EXPECT_EQ(pendingHtmlUpdateCount(), 1u);

    // One poll clears both bits, as the single queue entry stands for all the work the widget is
    // waiting for.
    g_dispatcher.poll();
    EXPECT_FALSE(widgets[0]->hasProp(PendingHtmlLayout | PendingHtmlPlacement));
    EXPECT_EQ(pendingHtmlUpdateCount(), 0u);
}

TEST_F(HtmlUpdatesTest, DestroyedWidgetsAreDroppedUnprocessed)
{
    const auto parent = std::make_shared<UIWidget>();
    const std::vector<UIWidgetPtr> widgets = makeWidgets(parent, 2);
    // The display change is what queues the widgets here; no update is scheduled directly.
    widgets[0]->setDisplay(DisplayType::Block);
    widgets[1]->setDisplay(DisplayType::Block);
    widgets[0]->destroy();
    g_dispatcher.poll();
    EXPECT_EQ(pendingHtmlUpdateCount(), 0u);
    EXPECT_TRUE(widgets[0]->hasProp(PendingHtmlPlacement)) << "a destroyed widget keeps its bits";
    EXPECT_FALSE(widgets[1]->hasProp(PendingHtmlPlacement));
}

TEST_F(HtmlUpdatesTest, SettingTheSameDisplaySchedulesNothing)
{
    const auto parent = std::make_shared<UIWidget>();
    const UIWidgetPtr widget = makeWidgets(parent, 1)[0];
    // A new widget already has the inline display, so this changes nothing. The later changes to
    // None and then Flex leave one entry, because a queued widget is not listed again.
    widget->setDisplay(DisplayType::Inline);
    EXPECT_EQ(pendingHtmlUpdateCount(), 0u);
    widget->setDisplay(DisplayType::None);
    EXPECT_FALSE(widget->isExplicitlyVisible());
    widget->setDisplay(DisplayType::Flex);
    EXPECT_TRUE(widget->isExplicitlyVisible());
    EXPECT_EQ(pendingHtmlUpdateCount(), 1u);
}

}
