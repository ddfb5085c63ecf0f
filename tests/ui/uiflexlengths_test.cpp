/*
 * Checks how a flex line shares its free space among items, how queued invalidations merge along
 * the widget tree, and what happens when containers nest too deep. The length tests build items by
 * hand, pass them to resolveFlexibleLengths and read the results back from the same items and from
 * the free space variable. The widget tests share the global depth counter and invalidation queue,
 * so each has to leave the depth at zero.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/logcapture.h"
#include "events/eventdispatcher.h"
#include "ui/uiflexitems.h"
#include "ui/uiflexlayout.h"
#include "ui/uiwidget.h"

namespace
{

FlexItem item(double basis, float grow, float shrink, double minMain = 0, double maxMain = 1e9)
{
    FlexItem made;
    // Both sizes start at the basis, so an item that neither grows nor shrinks reads back its
    // basis.
    made.basisSize = made.mainSize = basis;
    made.grow = grow;
    made.shrink = shrink;
    made.minMain = minMain;
    made.maxMain = maxMain;
    return made;
}

struct LengthsCase
{
    std::string name;
    std::vector<FlexItem> items;
    double freeSpace;
    // Expected main sizes, in the order of the items.
    std::vector<double> sizes;
    // Free space after the call; a negative value is overflow that no item could absorb.
    double left;
};

// GrowByWeights: 90 over weights 1 + 2 is 30 a share, giving 10 + 30 and 10 + 60.
// ShrinkByBasisWeights: the weights are 100 and 300, so the missing 100 splits into 25 and 75.
// MinFreezesAndOthersShrinkMore: an even 30 each would put the first item at 70, below its minimum
// of 90; it stops there and the other gives up the remaining 50.
const LengthsCase LengthsCases[] = {
    {"GrowByWeights", {item(10, 1, 1), item(10, 2, 1)}, 90, {40, 70}, 0},
    {"MaxFreezesAndTheRestGoesToOthers", {item(0, 1, 1, 0, 50), item(0, 1, 1)}, 300, {50, 250}, 0},
    {"TenthOfAPixelIsNotDistributed", {item(10, 1, 1), item(10, 1, 1)}, 0.1, {10, 10}, 0.1},
    {"NoGrowKeepsTheFreeSpace", {item(10, 0, 1)}, 50, {10}, 50},
    {"ShrinkByBasisWeights", {item(100, 0, 1), item(300, 0, 1)}, -100, {75, 225}, 0},
    {"ZeroBasisNeverShrinks", {item(0, 0, 5), item(100, 0, 1)}, -40, {0, 60}, 0},
    {"MinFreezesAndOthersShrinkMore", {item(100, 0, 1, 90), item(100, 0, 1)}, -60, {90, 50}, 0},
    {"NothingShrinksLeavesTheOverflow", {item(100, 0, 0)}, -30, {100}, -30},
};

class FlexibleLengths : public testing::TestWithParam<LengthsCase>
{};

TEST_P(FlexibleLengths, ShareTheFreeSpace)
{
    // A copy, because the call writes into the items and the table is const.
    LengthsCase row = GetParam();
    // The line refers to the items in row, so that vector must not be resized while the line is in
    // use.
    FlexLineItems line(row.items.begin(), row.items.end());
    double freeSpace = row.freeSpace;
    resolveFlexibleLengths(line, 0, freeSpace);
    for (size_t i = 0; i < row.sizes.size(); ++i)
        EXPECT_NEAR(row.items[i].mainSize, row.sizes[i], 1e-9) << i;
    EXPECT_NEAR(freeSpace, row.left, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Lines, FlexibleLengths, testing::ValuesIn(LengthsCases),
                         [](const testing::TestParamInfo<LengthsCase>& info) { return info.param.name; });

TEST(FlexibleLengthsAutoMargins, TwoAutoMarginsSplitThePositiveSpaceAndNothingGrows)
{
    std::vector<FlexItem> items{item(10, 1, 1), item(10, 1, 1)};
    items[0].autoMarginMainStart = true;
    items[1].autoMarginMainEnd = true;
    FlexLineItems line(items.begin(), items.end());
    double freeSpace = 80;
    // The 2 is the number of auto margins set above: 80 / 2 gives each 40, which leaves nothing
    // for the grow factors.
    resolveFlexibleLengths(line, 2, freeSpace);
    EXPECT_EQ(items[0].marginMainStart, 40);
    EXPECT_EQ(items[1].marginMainEnd, 40);
    EXPECT_EQ(items[0].mainSize, 10);
    EXPECT_EQ(freeSpace, 0);
}

class FlexInvalidationTest : public testing::Test
{
protected:
    void SetUp() override { ++flexDepth(); }
    void TearDown() override
    {
        // Empties the queue while the depth is still raised, so no widget of this test stays
        // queued for the next.
        flushDescendantInvalidation();
        --flexDepth();
    }
};

TEST_F(FlexInvalidationTest, QueuedAncestorsCoverTheirDescendants)
{
    auto parent = std::make_shared<UIWidget>();
    auto child = std::make_shared<UIWidget>();
    auto grandChild = std::make_shared<UIWidget>();
    parent->addChild(child);
    child->addChild(grandChild);

    queueDescendantInvalidation(grandChild);
    queueDescendantInvalidation(child);
    EXPECT_EQ(queuedDescendantInvalidations(), 1u) << "the parent takes its child's place";
    queueDescendantInvalidation(grandChild);
    EXPECT_EQ(queuedDescendantInvalidations(), 1u) << "a queued ancestor covers it";

    grandChild->setCssSize(false, SizeUnit::Percent, 50);
    // Cleared by hand, so that a dirty height after the flush can only come from the flush.
    grandChild->cssHeight().dirty = false;
    grandChild->setCssSize(true, SizeUnit::Px, 10);
    flushDescendantInvalidation();
    EXPECT_EQ(queuedDescendantInvalidations(), 0u);
    EXPECT_TRUE(grandChild->getCssHeight().dirty) << "a percentage is computed again";
    EXPECT_FALSE(grandChild->getCssWidth().dirty) << "a pixel size stays";
}

TEST(FlexNesting, ContainersDeeperThanTheLimitAreLeftAloneWithAWarning)
{
    g_dispatcher.init();
    auto top = std::make_shared<UIWidget>();
    top->setRect(Rect(0, 0, 100, 100));
    UIWidgetPtr deepest = top;
    std::vector<UIWidgetPtr> chain;
    // The bound is inclusive, which makes one container more than the limit allows.
    for (int depth = 0; depth <= MaxFlexDepth; ++depth) {
        auto container = std::make_shared<UIWidget>();
        container->setDisplay(DisplayType::Flex);
        container->setRect(Rect(0, 0, 100, 100));
        deepest->addChild(container);
        chain.push_back(container);
        deepest = container;
    }
    auto leaf = std::make_shared<UIWidget>();
    leaf->setRect(Rect(0, 0, 5, 5));
    deepest->addChild(leaf);

    LogCapture log;
    UIFlexLayout::layOut(*chain.front());
    // Once for every attempt on the 33rd container, which is never laid out.
    EXPECT_GE(log.count("layoutFlex: maximum nesting depth (32) exceeded, skipping layout"), 1u) << log.text();
    EXPECT_EQ(log.count("exceeded"), log.count("maximum nesting depth (32)"));
    // The leaf sits in the container beyond the limit, so its unchanged rectangle shows that this
    // container placed nothing.
    EXPECT_EQ(leaf->getRect(), Rect(0, 0, 5, 5));
    EXPECT_NE(deepest->getRect(), Rect(0, 0, 100, 100)) << "the 32nd level placed its item";
    EXPECT_EQ(flexDepth(), 0) << "every level left its depth";
    EXPECT_FALSE(UIFlexLayout::isLayingOut(*chain.front()));
}

}
