/*
 * Removes widgets by selector from a small tree and checks that the matches are destroyed and the
 * rest is spared. The shared fixture helpers build the tree without a layout, and pending updates
 * are drained before the log capture starts.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/logcapture.h"
#include "dom/htmlnode.h"
#include "events/eventdispatcher.h"
#include "htmllayouttesting.h"
#include "ui/uiwidget.h"

class HtmlRemoveTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { g_dispatcher.init(); }
    void TearDown() override { htmllayouttest::flush(); }
};

// remove(selector) destroys each widget the query finds once, also where
// one match lies inside another (an ancestor's destruction takes its
// descendants with it).
TEST_F(HtmlRemoveTest, NestedMatchesAreEachDestroyedOnce)
{
    htmllayouttest::Document document = htmllayouttest::buildWithoutLayout(
        R"(<div id="outer"><div id="inner"><div id="deepest"></div></div></div><p id="kept"></p><div id="last"></div>)");
    // The builder neither gives the body a node nor calls setWidget, so both links are completed
    // here before the selector runs.
    document.body->setHtmlNode(document.root);
    for (const UIWidgetPtr& widget : document.widgets)
        widget->getHtmlNode()->setWidget(widget);
    htmllayouttest::flush();

    LogCapture log;
    const int removed = document.body->remove("div");
    for (const std::string& line : log.lines())
        EXPECT_EQ(line.find("two times"), std::string::npos) << line;

    // The matches are outer, inner, deepest and last. Destroying outer takes two others along, yet
    // they still count.
    EXPECT_EQ(removed, 4);
    for (const UIWidgetPtr& widget : document.widgets)
        EXPECT_EQ(widget->isDestroyed(), widget->getId() != "kept") << widget->getId();
    ASSERT_EQ(document.body->getChildCount(), 1u);
    EXPECT_EQ(document.body->getFirstChild()->getId(), "kept");
}
