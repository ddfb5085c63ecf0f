#include <gtest/gtest.h>

#include <pthread.h>

#include <array>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/logcapture.h"
#include "events/eventdispatcher.h"
#include "kzml/kzmldocument.h"
#include "kzml/kzmlnode.h"
#include "lua/luainterface.h"
#include "ui/uianchorlayout.h"
#include "ui/uiboxlayout.h"
#include "ui/uigridlayout.h"
#include "ui/uiwidget.h"

namespace
{

// A widget that counts the placements of its children.
class CountingPanel : public UIWidget
{
public:
    int placements = 0;
    void onLayoutUpdate() override { ++placements; }
};

class UILayoutTest : public testing::Test
{
protected:
    // Widgets call their Lua fields, so Lua must know the class.
    static void SetUpTestSuite()
    {
        g_dispatcher.init();
        g_lua.init();
        g_lua.registerClass<UIWidget>();
        g_lua.registerClass<CountingPanel, UIWidget>();
    }
    // The dispatcher stays: its shutdown is final, and both suites here
    // need its deferred events.
    static void TearDownTestSuite() { g_lua.terminate(); }
    void TearDown() override { settle(); }

    // The deferred updates and resizes, and what they cause in turn.
    static void settle()
    {
        for (int turn = 0; turn < 4; ++turn)
            g_dispatcher.poll();
    }

    // A style node "Widget" holding the given key lines.
    static KZMLNodePtr style(const std::string& lines)
    {
        std::istringstream in("Widget\n" + lines);
        return KZMLDocument::parse(in, "test.kzui")->atIndex(0);
    }

    static UIWidgetPtr panel(const Rect& rect, int padding = 0)
    {
        auto widget = std::make_shared<UIWidget>();
        widget->setRect(rect);
        for (auto setter : {&UIWidget::setPaddingTop, &UIWidget::setPaddingRight, &UIWidget::setPaddingBottom,
                            &UIWidget::setPaddingLeft})
            (widget.get()->*setter)(padding);
        return widget;
    }
};

struct ChildSetup
{
    Rect rect;
    Rect expected;
    // Style lines of the child: anchors, an id.
    std::string style{};
    std::array<int, 4> margins{}; // top, right, bottom, left
    bool hidden = false;
    bool fixedSize = false;
    int textAlign = Fw::AlignCenter;
};

struct LayoutCase
{
    const char* name;
    // Style lines of the parent (its "layout" key); none: anchors.
    std::string parentStyle;
    Rect parentRect;
    int padding;
    std::vector<ChildSetup> children;
    // The parent after the deferred resizes.
    Rect expectedParent;
    Point virtualOffset{0, 0};
};

const std::string VerticalSpacing5 = "  layout:\n    type: verticalBox\n    spacing: 5\n";
const std::string GridCells32 = "  layout: grid\n    cell-size: 32 32\n    cell-spacing: 2\n    num-columns: 3\n";

// Parent (0, 0) 100 x 200 with padding 2 unless given otherwise: its
// padding rectangle spans x 2..97 and y 2..197.
const LayoutCase LayoutCases[] = {
    {"VerticalStacksWithSpacingInsideThePadding", VerticalSpacing5, Rect(0, 0, 100, 200), 2,
     {{Rect(0, 0, 10, 10), Rect(2, 2, 96, 10)},
      {Rect(0, 0, 10, 20), Rect(2, 17, 96, 20)},
      {Rect(0, 0, 10, 30), Rect(2, 42, 96, 30)}},
     Rect(0, 0, 100, 200)},
    {"VerticalFitChildrenGivesTheParentTheContentHeight", VerticalSpacing5 + "    fit-children: true\n",
     Rect(0, 0, 100, 200), 2,
     {{Rect(0, 0, 10, 10), Rect(2, 2, 96, 10)},
      {Rect(0, 0, 10, 20), Rect(2, 17, 96, 20)},
      {Rect(0, 0, 10, 30), Rect(2, 42, 96, 30)}},
     Rect(0, 0, 100, 74)},
    {"VerticalAlignBottomStacksUpwardsOnePixelInside", VerticalSpacing5 + "    align-bottom: true\n",
     Rect(0, 0, 100, 200), 2,
     {{Rect(0, 0, 10, 10), Rect(2, 127, 96, 10)},
      {Rect(0, 0, 10, 20), Rect(2, 142, 96, 20)},
      {Rect(0, 0, 10, 30), Rect(2, 167, 96, 30)}},
     Rect(0, 0, 100, 200)},
    // The reverse extent counts every term positive: the parent fits its
    // content, whose first child then sits one pixel above the padding.
    {"VerticalFitChildrenWithoutVisibleChildrenFitsThePaddings", VerticalSpacing5 + "    fit-children: true\n",
     Rect(0, 0, 100, 200), 2,
     {{Rect(50, 50, 10, 10), Rect(50, 50, 10, 10), "", {}, true}},
     Rect(0, 0, 100, 4)},
    {"VerticalAlignBottomFitsTheParentToItsContent", VerticalSpacing5 + "    align-bottom: true\n    fit-children: true\n",
     Rect(0, 0, 100, 200), 2,
     {{Rect(0, 0, 10, 10), Rect(2, 1, 96, 10)},
      {Rect(0, 0, 10, 20), Rect(2, 16, 96, 20)},
      {Rect(0, 0, 10, 30), Rect(2, 41, 96, 30)}},
     Rect(0, 0, 100, 74)},
    {"VerticalHiddenChildTakesNoRoomAndKeepsItsRectangle", VerticalSpacing5, Rect(0, 0, 100, 200), 2,
     {{Rect(0, 0, 10, 10), Rect(2, 2, 96, 10)},
      {Rect(50, 50, 10, 20), Rect(50, 50, 10, 20), "", {}, true},
      {Rect(0, 0, 10, 30), Rect(2, 17, 96, 30)}},
     Rect(0, 0, 100, 200)},
    {"VerticalStretchedChildShiftsByHalfItsMargins", "  layout: verticalBox\n", Rect(0, 0, 100, 200), 2,
     {{Rect(0, 0, 10, 10), Rect(7, 5, 86, 10), "", {3, 0, 4, 10}},
      {Rect(0, 0, 10, 10), Rect(2, 19, 96, 10)}},
     Rect(0, 0, 100, 200)},
    {"VerticalFixedSizeChildAlignsLeftOrCentres", "  layout: verticalBox\n", Rect(0, 0, 100, 200), 2,
     {{Rect(0, 0, 20, 10), Rect(40, 2, 20, 10), "", {}, false, true, Fw::AlignRight | Fw::AlignVerticalCenter},
      {Rect(0, 0, 20, 10), Rect(5, 12, 20, 10), "", {0, 0, 0, 3}, false, true, Fw::AlignLeft | Fw::AlignVerticalCenter},
      {Rect(0, 0, 200, 10), Rect(2, 22, 200, 10), "", {}, false, true}},
     Rect(0, 0, 100, 200)},
    {"VerticalSubtractsTheVirtualOffset", "  layout: verticalBox\n", Rect(0, 0, 100, 200), 2,
     {{Rect(0, 0, 10, 10), Rect(-3, -5, 96, 10)}}, Rect(0, 0, 100, 200), Point(5, 7)},
    {"HorizontalAlignRightStacksLeftwards", "  layout: horizontalBox\n    spacing: 4\n    align-right: true\n",
     Rect(0, 0, 100, 200), 2,
     {{Rect(0, 0, 10, 10), Rect(63, 2, 10, 196)},
      {Rect(0, 0, 20, 10), Rect(77, 2, 20, 196)}},
     Rect(0, 0, 100, 200)},
    {"HorizontalFixedSizeChildAlignsBottomTopOrCentres", "  layout: horizontalBox\n", Rect(0, 0, 100, 200), 2,
     {{Rect(0, 0, 10, 10), Rect(2, 184, 10, 10), "", {0, 0, 3, 0}, false, true, Fw::AlignBottom | Fw::AlignHorizontalCenter},
      {Rect(0, 0, 10, 10), Rect(12, 3, 10, 10), "", {1, 0, 0, 0}, false, true, Fw::AlignTop | Fw::AlignHorizontalCenter},
      {Rect(0, 0, 10, 10), Rect(22, 95, 10, 10), "", {}, false, true}},
     Rect(0, 0, 100, 200)},
    {"HorizontalFitChildrenGivesTheParentTheContentWidth", "  layout: horizontalBox\n    spacing: 3\n    fit-children: true\n",
     Rect(0, 0, 100, 50), 2,
     {{Rect(0, 0, 10, 10), Rect(3, 2, 10, 46), "", {0, 0, 0, 1}},
      {Rect(0, 0, 20, 10), Rect(16, 2, 20, 46)}},
     Rect(0, 0, 38, 50)},
    {"GridCellsRowByRowShrunkByMargins", GridCells32, Rect(0, 0, 200, 200), 0,
     {{Rect(0, 0, 1, 1), Rect(0, 0, 32, 32)},
      {Rect(0, 0, 1, 1), Rect(34, 0, 32, 32)},
      {Rect(0, 0, 1, 1), Rect(68, 0, 32, 32)},
      {Rect(0, 0, 1, 1), Rect(0, 34, 32, 32)},
      {Rect(0, 0, 1, 1), Rect(35, 35, 30, 30), "", {1, 1, 1, 1}}},
     Rect(0, 0, 200, 200)},
    {"GridHiddenChildTakesNoCell", GridCells32, Rect(0, 0, 200, 200), 0,
     {{Rect(0, 0, 1, 1), Rect(0, 0, 32, 32)},
      {Rect(150, 150, 5, 5), Rect(150, 150, 5, 5), "", {}, true},
      {Rect(0, 0, 1, 1), Rect(34, 0, 32, 32)}},
     Rect(0, 0, 200, 200)},
    {"GridAutoSpacingSpreadsTheLeftoverWidth",
     "  layout: grid\n    cell-size: 30 30\n    num-columns: 3\n    auto-spacing: true\n", Rect(0, 0, 100, 100), 0,
     {{Rect(0, 0, 1, 1), Rect(0, 0, 30, 30)},
      {Rect(0, 0, 1, 1), Rect(35, 0, 30, 30)},
      {Rect(0, 0, 1, 1), Rect(70, 0, 30, 30)},
      {Rect(0, 0, 1, 1), Rect(0, 35, 30, 30)}},
     Rect(0, 0, 100, 100)},
    {"GridNumLinesLeavesTheRestWhereItWas", "  layout: grid\n    num-columns: 3\n    num-lines: 2\n",
     Rect(0, 0, 100, 100), 0,
     {{Rect(0, 0, 1, 1), Rect(0, 0, 16, 16)},
      {Rect(0, 0, 1, 1), Rect(16, 0, 16, 16)},
      {Rect(0, 0, 1, 1), Rect(32, 0, 16, 16)},
      {Rect(0, 0, 1, 1), Rect(0, 16, 16, 16)},
      {Rect(0, 0, 1, 1), Rect(16, 16, 16, 16)},
      {Rect(0, 0, 1, 1), Rect(32, 16, 16, 16)},
      {Rect(60, 60, 5, 5), Rect(60, 60, 5, 5)}},
     Rect(0, 0, 100, 100)},
    {"GridWithoutColumnsPlacesOneChildPerLineLimit", "  layout: grid\n    num-columns: 0\n    num-lines: 1\n",
     Rect(0, 0, 100, 100), 0,
     {{Rect(0, 0, 1, 1), Rect(0, 0, 16, 16)},
      {Rect(60, 60, 5, 5), Rect(60, 60, 5, 5)}},
     Rect(0, 0, 100, 100)},
    {"GridFlowDerivesTheColumnsFromTheWidth", "  layout: grid\n    cell-size: 32 32\n    cell-spacing: 2\n    flow: true\n",
     Rect(0, 0, 100, 300), 0,
     {{Rect(0, 0, 1, 1), Rect(0, 0, 32, 32)},
      {Rect(0, 0, 1, 1), Rect(34, 0, 32, 32)},
      {Rect(0, 0, 1, 1), Rect(68, 0, 32, 32)},
      {Rect(0, 0, 1, 1), Rect(0, 34, 32, 32)}},
     Rect(0, 0, 100, 300)},
    {"GridFitChildrenGivesTheParentTheUsedRows", GridCells32 + "    fit-children: true\n", Rect(0, 0, 200, 300), 2,
     {{Rect(0, 0, 1, 1), Rect(2, 2, 32, 32)},
      {Rect(0, 0, 1, 1), Rect(36, 2, 32, 32)},
      {Rect(0, 0, 1, 1), Rect(70, 2, 32, 32)},
      {Rect(0, 0, 1, 1), Rect(2, 36, 32, 32)},
      {Rect(0, 0, 1, 1), Rect(36, 36, 32, 32)},
      {Rect(0, 0, 1, 1), Rect(70, 36, 32, 32)},
      {Rect(0, 0, 1, 1), Rect(2, 70, 32, 32)}},
     Rect(0, 0, 200, 104)},
    {"AnchorLeftAndRightStretchWithinTheMargins", "", Rect(0, 0, 100, 200), 2,
     {{Rect(0, 0, 10, 10), Rect(7, 7, 86, 10),
       "  anchors.left: parent.left\n  anchors.right: parent.right\n  anchors.top: parent.top\n", {5, 5, 5, 5}}},
     Rect(0, 0, 100, 200)},
    {"AnchorOneEdgeMovesAndKeepsTheSize", "", Rect(0, 0, 100, 200), 2,
     {{Rect(40, 40, 10, 10), Rect(2, 40, 10, 10), "  anchors.left: parent.left\n"},
      {Rect(40, 40, 10, 10), Rect(40, 187, 10, 10), "  anchors.bottom: parent.bottom\n", {0, 0, 1, 0}}},
     Rect(0, 0, 100, 200)},
    {"AnchorCentreInTheParent", "", Rect(0, 0, 101, 101), 0,
     {{Rect(0, 0, 41, 21), Rect(30, 40, 41, 21), "  anchors.centerIn: parent\n"}}, Rect(0, 0, 101, 101)},
    {"AnchorToSiblingsByIdAndByPlace", "", Rect(0, 0, 100, 200), 2,
     {{Rect(0, 0, 10, 10), Rect(31, 21, 10, 10), "  anchors.top: a.bottom\n  anchors.left: next.right\n"},
      {Rect(0, 0, 30, 20), Rect(2, 2, 30, 20), "  id: a\n  anchors.top: parent.top\n  anchors.left: parent.left\n"}},
     Rect(0, 0, 100, 200)},
    {"AnchorToMissingSiblingsIsSkipped", "", Rect(0, 0, 100, 200), 2,
     {{Rect(40, 40, 10, 10), Rect(40, 2, 10, 10), "  anchors.left: next.left\n  anchors.top: parent.top\n  anchors.right: nobody.right\n"}},
     Rect(0, 0, 100, 200)},
};

// One loop, not a parameterised suite: those run after every fixture of
// the program, and another fixture's teardown ends the dispatcher for good.
TEST_F(UILayoutTest, EachCasePlacesTheChildren)
{
    for (const LayoutCase& c : LayoutCases) {
        SCOPED_TRACE(c.name);
        const UIWidgetPtr parent = panel(c.parentRect, c.padding);
        parent->setVirtualOffset(c.virtualOffset);
        if (!c.parentStyle.empty())
            parent->setStyleFromNode(style(c.parentStyle));

        std::vector<UIWidgetPtr> children;
        for (const ChildSetup& setup : c.children) {
            auto child = std::make_shared<UIWidget>();
            child->setRect(setup.rect);
            child->setMarginTop(setup.margins[0]);
            child->setMarginRight(setup.margins[1]);
            child->setMarginBottom(setup.margins[2]);
            child->setMarginLeft(setup.margins[3]);
            child->setVisible(!setup.hidden);
            child->setFixedSize(setup.fixedSize);
            child->setTextAlign(setup.textAlign);
            parent->addChild(child);
            children.push_back(child);
        }
        for (size_t i = 0; i < children.size(); ++i)
            if (!c.children[i].style.empty())
                children[i]->setStyleFromNode(style(c.children[i].style));
        parent->updateLayout();
        settle();

        for (size_t i = 0; i < children.size(); ++i)
            EXPECT_EQ(children[i]->getRect(), c.children[i].expected) << "child " << i + 1;
        EXPECT_EQ(parent->getRect(), c.expectedParent) << "parent";
    }
}

TEST_F(UILayoutTest, AnchorsFollowTheParentAndNoneNeutralisesAnAnchor)
{
    const UIWidgetPtr parent = panel(Rect(0, 0, 100, 100));
    auto child = std::make_shared<UIWidget>();
    child->setRect(Rect(40, 40, 10, 10));
    parent->addChild(child);
    child->addAnchor(Fw::AnchorLeft, "parent", Fw::AnchorLeft);
    child->addAnchor(Fw::AnchorRight, "parent", Fw::AnchorRight);
    EXPECT_EQ(child->getRect(), Rect(0, 40, 100, 10));

    parent->setRect(Rect(0, 0, 60, 100));
    EXPECT_EQ(child->getRect(), Rect(0, 40, 60, 10));

    // The right anchor stays, hooked to nothing: the width no longer follows.
    child->removeAnchor(Fw::AnchorRight);
    parent->setRect(Rect(10, 0, 80, 100));
    EXPECT_EQ(child->getRect(), Rect(10, 40, 60, 10));
    EXPECT_EQ(child->getAnchors(), (std::vector<Fw::AnchorEdge>{Fw::AnchorLeft, Fw::AnchorRight}));
    EXPECT_EQ(child->getAnchorType(Fw::AnchorRight), Fw::AnchorNone);
    EXPECT_EQ(child->getAnchorType(Fw::AnchorLeft), Fw::AnchorLeft);

    // A widget whose only anchor was hooked to none still has a group.
    auto other = std::make_shared<UIWidget>();
    parent->addChild(other);
    EXPECT_FALSE(other->isAnchored());
    other->removeAnchor(Fw::AnchorTop);
    EXPECT_TRUE(other->isAnchored());
    EXPECT_TRUE(other->getAnchors().empty());
    other->breakAnchors();
    EXPECT_FALSE(other->isAnchored());

    // Leaving the parent drops the anchors.
    parent->removeChild(child);
    EXPECT_TRUE(child->getAnchors().empty());
    auto layout = std::static_pointer_cast<UIAnchorLayout>(parent->getLayout());
    EXPECT_FALSE(layout->hasAnchors(child));
}

TEST_F(UILayoutTest, AnchorCyclesAreReportedOncePerPassAndEveryWidgetIsPlaced)
{
    const UIWidgetPtr parent = panel(Rect(0, 0, 100, 100));
    std::vector<UIWidgetPtr> widgets;
    for (const char* id : {"a", "b", "c"}) {
        auto widget = std::make_shared<UIWidget>();
        widget->setId(id);
        widget->setRect(Rect(10, 10, 10, 10));
        parent->addChild(widget);
        widgets.push_back(widget);
    }
    parent->getLayout()->disableUpdates();
    // a hangs on b, and b and c on each other: the chain never comes back
    // to a, yet the pass must end.
    widgets[0]->addAnchor(Fw::AnchorLeft, "b", Fw::AnchorRight);
    widgets[1]->addAnchor(Fw::AnchorLeft, "c", Fw::AnchorRight);
    widgets[2]->addAnchor(Fw::AnchorRight, "b", Fw::AnchorLeft);
    parent->getLayout()->enableUpdates();

    LogCapture log;
    parent->getLayout()->update();
    EXPECT_EQ(log.count("is recursively anchored to itself, please fix this"), 1u) << log.text();
    EXPECT_NE(log.text().find("of parent widget '" + parent->getId() + "'"), std::string::npos);
    for (const UIWidgetPtr& widget : widgets) {
        EXPECT_TRUE(widget->getRect().isValid()) << widget->getId();
        EXPECT_EQ(widget->getWidth(), 10) << widget->getId();
    }
    // a is placed after b, whatever the order of the pass.
    EXPECT_EQ(widgets[0]->getX(), widgets[1]->getRect().right());
}

// Two siblings of one id (a page shown twice under one parent) hang on
// themselves, and a pair hung on each other's far edges moves on every pass:
// the poll still returns, other events still run, and the first twin, whose
// top hangs on a top of its own place, stays where it is.
TEST_F(UILayoutTest, AnchorsThatNeverSettleLeaveThePollToOtherEvents)
{
    const UIWidgetPtr parent = panel(Rect(0, 0, 100, 100));
    std::vector<UIWidgetPtr> widgets;
    for (const char* id : {"twin", "twin", "p", "q"}) {
        auto widget = std::make_shared<UIWidget>();
        widget->setId(id);
        widget->setRect(Rect(10, 10, 10, 10));
        parent->addChild(widget);
        widgets.push_back(widget);
    }
    LogCapture log;
    widgets[0]->addAnchor(Fw::AnchorTop, "twin", Fw::AnchorTop);
    widgets[1]->addAnchor(Fw::AnchorLeft, "twin", Fw::AnchorRight);
    widgets[2]->addAnchor(Fw::AnchorLeft, "q", Fw::AnchorRight);
    widgets[3]->addAnchor(Fw::AnchorLeft, "p", Fw::AnchorRight);

    bool otherEventRan = false;
    g_dispatcher.addEvent([&] { otherEventRan = true; });
    g_dispatcher.poll();
    g_dispatcher.poll();
    EXPECT_TRUE(otherEventRan);
    EXPECT_GT(log.count("is recursively anchored to itself, please fix this"), 0u);
    EXPECT_EQ(widgets[0]->getRect(), Rect(10, 10, 10, 10));
    for (const UIWidgetPtr& widget : widgets)
        parent->removeChild(widget);
}

// Two siblings hung on each other's far edges move on every pass. The cycle
// is logged once per pass, and a pass's own moves ask for no other pass:
// the tree rests until something changes it.
TEST_F(UILayoutTest, SiblingsHungOnEachOtherAreReportedOnceAndRest)
{
    const auto parent = std::make_shared<CountingPanel>();
    parent->setRect(Rect(0, 0, 100, 100));
    std::vector<UIWidgetPtr> pair;
    for (const char* id : {"a", "b"}) {
        auto widget = std::make_shared<UIWidget>();
        widget->setId(id);
        widget->setRect(Rect(10, 10, 10, 10));
        parent->addChild(widget);
        pair.push_back(widget);
    }
    settle();
    parent->placements = 0;
    LogCapture log;
    pair[0]->addAnchor(Fw::AnchorLeft, "b", Fw::AnchorRight);
    pair[1]->addAnchor(Fw::AnchorLeft, "a", Fw::AnchorRight);
    for (int turn = 0; turn < 10; ++turn)
        g_dispatcher.poll();
    EXPECT_EQ(parent->placements, 2) << "one per anchor added";
    // The second anchor closes the cycle.
    EXPECT_EQ(log.count("is recursively anchored to itself, please fix this"), 1u) << log.text();
    for (const UIWidgetPtr& widget : pair)
        parent->removeChild(widget);
}

// Children no layout places are kept inside a parent that shrinks, and go
// back where they were when it grows again: after any resizes the tree is
// as a fresh start at the last size has it.
TEST_F(UILayoutTest, ChildrenKeptInsideAShrunkParentGoBackWhenItGrows)
{
    const UIWidgetPtr root = panel(Rect(0, 0, 600, 480));
    auto block = std::make_shared<UIWidget>();
    block->setRect(Rect(450, 300, 130, 150));
    root->addChild(block);
    block->getLayout();
    auto field = std::make_shared<UIWidget>();
    field->setRect(Rect(450, 328, 130, 22));
    block->addChild(field);
    settle();
    for (const Size& size : {Size(400, 300), Size(600, 480), Size(300, 240), Size(1280, 720), Size(600, 480)}) {
        root->setRect(Rect(Point(0, 0), size));
        settle();
        if (size == Size(400, 300)) {
            EXPECT_EQ(block->getRect(), Rect(270, 150, 130, 150)) << "kept inside";
            EXPECT_EQ(field->getRect(), Rect(270, 278, 130, 22)) << "kept inside its block";
        }
    }
    EXPECT_EQ(block->getRect(), Rect(450, 300, 130, 150));
    EXPECT_EQ(field->getRect(), Rect(450, 328, 130, 22));

    // A move of its own is where it stays.
    root->setRect(Rect(0, 0, 400, 300));
    settle();
    block->setRect(Rect(10, 10, 130, 150));
    root->setRect(Rect(0, 0, 600, 480));
    settle();
    EXPECT_EQ(block->getRect(), Rect(10, 10, 130, 150));
}

// A long chain of siblings, each hung below the one before, is placed with
// the stack of a small thread: the depth of a chain costs no stack.
TEST_F(UILayoutTest, ALongAnchorChainNeedsNoDeepStack)
{
    constexpr int Rows = 4000;
    const UIWidgetPtr parent = panel(Rect(0, 0, 100, 100));
    parent->addChild(std::make_shared<UIWidget>());
    const UILayoutPtr layout = parent->getLayout();
    layout->disableUpdates();
    for (int i = 0; i < Rows; ++i) {
        auto row = i == 0 ? parent->getFirstChild() : std::make_shared<UIWidget>();
        if (i > 0)
            parent->addChild(row);
        row->setRect(Rect(0, 0, 10, 2));
        row->addAnchor(Fw::AnchorTop, i == 0 ? "parent" : "prev", i == 0 ? Fw::AnchorTop : Fw::AnchorBottom);
    }
    layout->enableUpdates();

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t thread;
    auto place = [](void* argument) -> void* {
        static_cast<UILayout*>(argument)->update();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, place, layout.get()), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);

    // Each row overlaps the bottom line of the one above it.
    EXPECT_EQ(parent->getLastChild()->getY(), Rows - 1);
    EXPECT_EQ(parent->getChildByIndex(Rows / 2)->getY(), Rows / 2 - 1);
}

TEST_F(UILayoutTest, LayoutAndAnchorKeysFailWithTheirTexts)
{
    struct Failure
    {
        std::string parentLayout;
        std::string keys;
        std::string message;
    };
    const Failure failures[] = {
        {"", "  layout: Grid\n", "cannot determine layout type"},
        {"", "  anchors.top: parent\n", "invalid anchor description"},
        {"", "  anchors.top: a.b.c\n", "invalid anchor description"},
        {"", "  anchors.middle: parent.top\n", "invalid anchor edge"},
        {"", "  anchors.top: parent.middle\n", "invalid anchor target edge"},
        {"  layout: verticalBox\n", "  anchors.top: parent.top\n",
         "cannot create anchor, the parent widget doesn't use anchor layout!"},
    };
    for (const Failure& failure : failures) {
        const UIWidgetPtr parent = panel(Rect(0, 0, 100, 100));
        if (!failure.parentLayout.empty())
            parent->setStyleFromNode(style(failure.parentLayout));
        auto child = std::make_shared<UIWidget>();
        child->setId("child");
        parent->addChild(child);
        LogCapture log;
        child->setStyleFromNode(style(failure.keys + "  color: red\n"));
        EXPECT_NE(log.text().find("failed to apply style to widget 'child': "), std::string::npos) << log.text();
        EXPECT_NE(log.text().find(failure.message), std::string::npos) << failure.keys << log.text();
        // The keys after the failing one are not applied.
        EXPECT_NE(child->getColor(), Color::red) << failure.keys;
    }

    // Out of the tree, anchors fail until a style has applied; later
    // styles pass over them.
    auto lonely = std::make_shared<UIWidget>();
    for (int attempt = 0; attempt < 2; ++attempt) {
        LogCapture log;
        lonely->setStyleFromNode(style("  anchors.top: parent.top\n"));
        EXPECT_NE(log.text().find("cannot create anchor, there is no parent widget!"), std::string::npos);
    }
    lonely->setStyleFromNode(style("  color: blue\n"));
    LogCapture log;
    lonely->setStyleFromNode(style("  anchors.top: parent.top\n  color: red\n"));
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(lonely->getColor(), Color::red);
}

TEST_F(UILayoutTest, LayoutKeysMakeAFreshLayoutAndKeepNumbersInTheirFieldsWidth)
{
    const UIWidgetPtr widget = panel(Rect(0, 0, 100, 100));
    widget->setStyleFromNode(style("  layout:\n    type: verticalBox\n    spacing: 200\n"));
    const auto box = std::dynamic_pointer_cast<UIVerticalLayout>(widget->getLayout());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->getSpacing(), -56);
    EXPECT_EQ(box->getParentWidget(), widget);

    widget->setStyleFromNode(style("  layout: verticalBox\n"));
    EXPECT_NE(widget->getLayout(), box);
    EXPECT_FALSE(box->getParentWidget()) << "the old layout loses its owner";

    widget->setStyleFromNode(style("  layout: grid\n    num-columns: 300\n    num-lines: 70000\n    cell-width: 20\n"));
    const auto grid = std::dynamic_pointer_cast<UIGridLayout>(widget->getLayout());
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->getNumColumns(), 44);
    EXPECT_EQ(grid->getNumLines(), 4464);
    EXPECT_EQ(grid->getCellSize(), Size(20, 16));

    // Keys without a type configure the layout the widget has.
    widget->setStyleFromNode(style("  layout:\n    cell-height: 8\n"));
    EXPECT_EQ(widget->getLayout(), grid);
    EXPECT_EQ(grid->getCellSize(), Size(20, 8));

    LogCapture log;
    widget->setStyleFromNode(style("  layout: verticalBox\n    spacing: wide\n"));
    EXPECT_NE(log.text().find("failed to apply style to widget"), std::string::npos) << log.text();
}

TEST_F(UILayoutTest, FlowRewritesColumnsAndLines)
{
    const UIWidgetPtr widget = panel(Rect(0, 0, 100, 100));
    auto grid = std::make_shared<UIGridLayout>(widget);
    widget->setLayout(grid);
    for (int i = 0; i < 7; ++i)
        widget->addChild(std::make_shared<UIWidget>());
    grid->setCellSize(Size(32, 32));
    grid->setCellSpacing(2);
    grid->setNumColumns(9);
    grid->setFlow(true);
    EXPECT_EQ(grid->getNumColumns(), 3);
    EXPECT_EQ(grid->getNumLines(), 3);

    // A cell width of 0 turns flow off for the placement.
    grid->setCellWidth(0);
    grid->setNumColumns(2);
    EXPECT_EQ(grid->getNumColumns(), 2);
}

// Children added or removed one by one are placed once a turn, not once
// each: a box of many children is built in linear time.
TEST_F(UILayoutTest, BoxesPlaceChildrenAddedOneByOneOnceATurn)
{
    constexpr int Children = 2000;
    for (const char* type : {"verticalBox", "horizontalBox", "grid"}) {
        SCOPED_TRACE(type);
        const auto parent = std::make_shared<CountingPanel>();
        parent->setRect(Rect(0, 0, 100, 100));
        parent->setStyleFromNode(style(std::string("  layout: ") + type + "\n"));
        settle();
        parent->placements = 0;
        std::vector<UIWidgetPtr> children;
        for (int i = 0; i < Children; ++i) {
            auto child = std::make_shared<UIWidget>();
            child->setRect(Rect(0, 0, 10, 3));
            parent->addChild(child);
            children.push_back(child);
        }
        settle();
        EXPECT_LE(parent->placements, 2);
        const Rect last = children.back()->getRect();
        if (std::string(type) == "verticalBox")
            EXPECT_EQ(last, Rect(0, 3 * (Children - 1), 100, 3));
        else if (std::string(type) == "horizontalBox")
            EXPECT_EQ(last, Rect(10 * (Children - 1), 0, 10, 100));
        else
            EXPECT_EQ(last, Rect(0, 16 * (Children - 1), 16, 16));

        parent->placements = 0;
        for (int i = 0; i < Children / 2; ++i)
            parent->removeChild(children[static_cast<size_t>(i)]);
        settle();
        EXPECT_LE(parent->placements, 2);
        EXPECT_EQ(parent->getFirstChild()->getRect().topLeft(), Point(0, 0));
    }
}

// Siblings may share an id (a page shown twice): the id keeps naming one
// of those that remain, whichever leaves or takes another id.
TEST_F(UILayoutTest, AnIdSharedBySiblingsNamesOneOfThoseThatRemain)
{
    const UIWidgetPtr parent = panel(Rect(0, 0, 100, 100));
    std::vector<UIWidgetPtr> twins;
    for (int i = 0; i < 3; ++i) {
        auto twin = std::make_shared<UIWidget>();
        twin->setId("twin");
        parent->addChild(twin);
        twins.push_back(twin);
    }
    const auto named = [&] { return parent->getChildById("twin"); };
    ASSERT_TRUE(named());
    parent->removeChild(named());
    ASSERT_TRUE(named()) << "one twin left, the other two lose the id";
    const UIWidgetPtr renamed = named();
    renamed->setId("single");
    EXPECT_EQ(parent->getChildById("single"), renamed);
    ASSERT_TRUE(named()) << "a rename takes the id from the one renamed only";
    EXPECT_NE(named(), renamed);
    named()->destroy();
    EXPECT_FALSE(named());
    EXPECT_EQ(parent->getChildById("single"), renamed);

    // A child that never held the entry leaves it to the one that does.
    auto first = std::make_shared<UIWidget>();
    auto second = std::make_shared<UIWidget>();
    first->setId("pair");
    second->setId("pair");
    parent->addChild(first);
    parent->addChild(second);
    const UIWidgetPtr holder = parent->getChildById("pair");
    parent->removeChild(holder == first ? second : first);
    EXPECT_EQ(parent->getChildById("pair"), holder);
}

// Children keep the ids they were made with until given one; those ids
// name them too, and an id one of them takes from a sibling names the
// latest to take it, whether or not anything was looked up before.
TEST_F(UILayoutTest, MadeUpIdsNameTheirChildrenAsGivenOnesDo)
{
    const UIWidgetPtr parent = panel(Rect(0, 0, 100, 100));
    std::vector<UIWidgetPtr> made;
    for (int i = 0; i < 3; ++i) {
        made.push_back(std::make_shared<UIWidget>());
        parent->addChild(made.back());
    }
    const std::string leftId = made[0]->getId(), takerId = made[1]->getId(), takenId = made[2]->getId();
    parent->removeChild(made[0]);
    made[1]->setId(takenId);
    EXPECT_FALSE(parent->getChildById(leftId));
    EXPECT_FALSE(parent->getChildById(takerId));
    EXPECT_EQ(parent->getChildById(takenId), made[1]);
    parent->removeChild(made[1]);
    EXPECT_EQ(parent->getChildById(takenId), made[2]);
    parent->addChild(made[0]);
    EXPECT_EQ(parent->getChildById(leftId), made[0]);

    // A child given a sibling's made-up id before it joins.
    const UIWidgetPtr other = panel(Rect(0, 0, 100, 100));
    const auto plain = std::make_shared<UIWidget>();
    const auto named = std::make_shared<UIWidget>();
    other->addChild(plain);
    named->setId(plain->getId());
    other->addChild(named);
    EXPECT_EQ(other->getChildById(plain->getId()), named);
    named->destroy();
    EXPECT_EQ(other->getChildById(plain->getId()), plain);
}

TEST_F(UILayoutTest, DestroyedOwnerLeavesQueuedWorkHarmless)
{
    auto widget = panel(Rect(0, 0, 100, 100));
    auto layout = std::make_shared<UIVerticalLayout>(widget);
    widget->setLayout(layout);
    layout->setFitChildren(true);
    widget->addChild(std::make_shared<UIWidget>());
    layout->updateLater();
    widget->destroy();
    EXPECT_FALSE(layout->getParentWidget());
    EXPECT_FALSE(widget->getLayout());
    widget.reset();
    settle();
    layout->update();
    layout->setSpacing(3);
}

} // namespace
