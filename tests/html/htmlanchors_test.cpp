/*
 * Checks how the anchor layout turns anchors and CSS values into rectangles, apart from the flow
 * that normally chooses the anchors. A test builds a small document, mostly without a layout pass,
 * gives the widgets rectangles by hand and then calls anchor(), which adds the listed anchors and
 * updates the layouts. The sizes set by hand are the input; the positions read afterwards are the
 * result.
 */
#include <gtest/gtest.h>

#include <string>

#include "htmllayouttesting.h"
#include "ui/uianchorlayout.h"

namespace
{

class HtmlAnchorTest : public testing::Test
{
protected:
    // Initialised once per process: a dispatcher does not start again after
    // its shutdown.
    static void SetUpTestSuite() { g_dispatcher.init(); }
    void TearDown() override { htmllayouttest::flush(); }
};

// One anchor: the edge of the widget with this id is tied to an edge of the hooked one, which is
// named by its id or by the word "parent".
struct Anchor
{
    const char* widget;
    Fw::AnchorEdge edge;
    const char* hooked;
    Fw::AnchorEdge hookedEdge;
};

// Anchors as the flow placement gives them, then one pass of the body's
// anchor layout over the rectangles the widgets have.
void anchor(const htmllayouttest::Document& document, std::initializer_list<Anchor> anchors)
{
    // The anchors are all added before a layout runs, so an anchor may hook a widget that gets its
    // own anchors later in the list.
    for (const Anchor& a : anchors)
        document[a.widget]->addAnchor(a.edge, a.hooked, a.hookedEdge);
    for (const UIWidgetPtr& widget : document.widgets)
        if (const UILayoutPtr& layout = widget->getLayout())
            layout->update();
    document.body->getLayout()->update();
}

TEST_F(HtmlAnchorTest, AdjoiningBlockMarginsCollapseIntoTheLarger)
{
    const htmllayouttest::Document document = htmllayouttest::buildWithoutLayout(
        R"(<div id="a" style="margin-bottom: 20px"></div><div id="b" style="margin-top: 10px"></div>)", Size(100, 100));
    document["a"]->setRect(Rect(0, 0, 100, 30));
    document["b"]->setRect(Rect(0, 0, 100, 10));
    anchor(document, {{"a", Fw::AnchorTop, "parent", Fw::AnchorTop}, {"b", Fw::AnchorTop, "a", Fw::AnchorBottom}});
    EXPECT_EQ(document["a"]->getY(), 0);
    // A gap of 20 pixels, not 30.
    EXPECT_EQ(document["b"]->getY(), document["a"]->getRect().bottom() + 21);
}

TEST_F(HtmlAnchorTest, ARelativelyMovedBlockIsFollowedAsIfItHadNotMoved)
{
    const htmllayouttest::Document document = htmllayouttest::buildWithoutLayout(
        R"(<div id="a" style="position: relative; top: 5px"></div><div id="b"></div>)", Size(100, 100));
    document["a"]->setRect(Rect(0, 0, 100, 30));
    document["b"]->setRect(Rect(0, 0, 100, 10));
    anchor(document, {{"a", Fw::AnchorTop, "parent", Fw::AnchorTop}, {"b", Fw::AnchorTop, "a", Fw::AnchorBottom}});
    EXPECT_EQ(document["a"]->getY(), 5);
    // "a" is drawn at 5 and reaches row 34, but "b" starts at 30, where the unmoved box would have
    // ended.
    EXPECT_EQ(document["b"]->getY(), 30);
}

TEST_F(HtmlAnchorTest, ACentredLineOfInlineBlocksIsCentredAsAWhole)
{
    const htmllayouttest::Document document = htmllayouttest::buildWithoutLayout(
        R"(<div id="a" style="display: inline-block; margin-top: 4px"></div>)"
        R"(<div id="b" style="display: inline-block; margin-top: 8px"></div>)",
        Size(100, 100));
    document["a"]->setRect(Rect(0, 0, 20, 10));
    document["b"]->setRect(Rect(0, 0, 30, 10));
    // Only "a" is tied to the parent's centre; "b" hangs on "a". The line is 20 + 30 = 50 wide, so
    // it starts at (100 - 50) / 2 = 25, and its top is the larger of the margins 4 and 8.
    anchor(document, {{"a", Fw::AnchorHorizontalCenter, "parent", Fw::AnchorHorizontalCenter},
                      {"a", Fw::AnchorTop, "parent", Fw::AnchorTop},
                      {"b", Fw::AnchorLeft, "a", Fw::AnchorRight},
                      {"b", Fw::AnchorTop, "a", Fw::AnchorTop}});
    // 50 pixels of line centred in 100, the next one right after the first,
    // both on the line's largest top margin.
    EXPECT_EQ(document["a"]->getRect(), Rect(25, 8, 20, 10));
    EXPECT_EQ(document["b"]->getRect(), Rect(45, 8, 30, 10));
}

TEST_F(HtmlAnchorTest, AnAbsoluteBoxBetweenTwoInsetsKeepsTheWidthItsBoxSizingGave)
{
    const htmllayouttest::Document document = htmllayouttest::build(
        R"(<div id="block" style="position:relative; width:300px; height:100px">)"
        R"(<div id="a" style="position:absolute; left:10px; right:10px; bottom:4px; height:20px; margin:0 3 0 2"></div></div>)");
    const UIWidgetPtr box = document["a"];
    // 300 less the insets 10 + 10 and the margins 2 + 3 leaves 275.
    ASSERT_EQ(box->getWidth(), 275);
    const Rect block = document["block"]->getRect();
    anchor(document, {{"a", Fw::AnchorLeft, "parent", Fw::AnchorLeft},
                      {"a", Fw::AnchorRight, "parent", Fw::AnchorRight},
                      {"a", Fw::AnchorBottom, "parent", Fw::AnchorBottom}});
    // The left edge is inset 10 plus margin 2. A box 20 high whose last row is bottom - 4 has its
    // first row 19 above that.
    EXPECT_EQ(box->getRect(), Rect(block.left() + 12, block.bottom() - 4 - 19, 275, 20));
}

} // namespace
