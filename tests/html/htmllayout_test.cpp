/*
 * Lays out small HTML fragments and compares the resulting sizes, positions and anchors with
 * values worked out by hand. Most expectations are strings, so a table row can hold the markup and
 * its outcome side by side; the rows feed parameterised tests, and cases that need several steps
 * have tests of their own. Style changes only schedule work, which htmllayouttest::flush() carries
 * out, while layOut() lays the document out again from the top. The tests share the global
 * dispatcher, and the text tests also the global font, texture and resource managers, which they
 * set up and clear around each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "htmllayouttesting.h"
#include "common/tempdir.h"
#include "dom/htmltesting.h"
#include "graphics/fontfixtures.h"
#include "graphics/fontmanager.h"
#include "graphics/texturemanager.h"
#include "resources/resourcemanager.h"
#include "ui/uianchorlayout.h"
#include "ui/uitablelayout.h"

namespace
{

class HtmlLayoutTest : public testing::Test
{
protected:
    // Initialised once per process: a dispatcher does not start again after
    // its shutdown.
    static void SetUpTestSuite()
    {
        g_dispatcher.init();
    }
    // Updates that a test left scheduled are run here, so they do not spill into the next test,
    // which uses the same dispatcher.
    void TearDown() override { htmllayouttest::flush(); }
};

// The comma in this form matters: the parameterised test takes an expectation with a comma for a
// whole rectangle and one without for a size alone.
std::string describe(const Rect& rect)
{
    return fmt::format("{},{} {}x{}", rect.x(), rect.y(), rect.width(), rect.height());
}

struct Box
{
    std::string id;
    // A rectangle or a size for the layout cases. The placement cases reuse the type and put the
    // sorted anchor text of anchorsOf() here.
    std::string rect;
};

// Keys a sheet's rule gives one element after the first layout.
struct Restyle
{
    std::string id;
    // A list of pairs and not a map, so the keys reach the style in the order in which the row
    // writes them.
    std::vector<std::pair<std::string, std::string>> keys;
};

struct LayoutCase
{
    std::string name;
    std::string html;
    std::vector<Box> boxes;
    // An empty id means that the case is looked at straight after its first layout. Rows without a
    // change can leave the member out.
    Restyle restyle{};
};

// Puts the keys as children under one style node and applies them with a single call, the way a
// rule arrives, instead of one call per key. It runs no layout itself: the caller has to flush
// before it reads a rectangle.
void restyle(const UIWidgetPtr& widget, const std::vector<std::pair<std::string, std::string>>& keys)
{
    const KZMLNodePtr style = KZMLNode::create("div");
    for (const auto& [key, value] : keys)
        style->addChild(KZMLNode::create(key, value));
    widget->applyStyle(style);
}

// Flex containers stand at the body's corner; their items get their places
// from the flex layout.
const LayoutCase FlexCases[] = {
    {"GrowByWeights",
     R"(<div id="c" style="display:flex; width:300px; height:50px">
          <div id="a" style="width:60px; flex-grow:1"></div><div id="b" style="width:150px; flex-grow:2"></div></div>)",
     {{"c", "0,0 300x50"}, {"a", "0,0 90x50"}, {"b", "90,0 210x50"}}},
    {"FixedItemAndGrowingItem",
     R"(<div id="c" style="display:flex; width:300px; height:100px">
          <div id="a" style="width:50px; height:20px"></div><div id="b" style="flex-grow:1"></div></div>)",
     {{"a", "0,0 50x20"}, {"b", "50,0 250x100"}}},
    {"ShrinkByBasis",
     R"(<div id="c" style="display:flex; width:200px; height:40px">
          <div id="a" style="width:100px"></div><div id="b" style="width:200px"></div></div>)",
     {{"a", "0,0 67x40"}, {"b", "67,0 133x40"}}},
    {"NoShrinkKeepsBasis",
     R"(<div id="c" style="display:flex; width:200px; height:10px">
          <div id="a" style="width:150px; flex-shrink:0"></div><div id="b" style="width:150px"></div></div>)",
     {{"a", "0,0 150x10"}, {"b", "150,0 50x10"}}},
    {"WrapWithGap",
     R"(<div id="c" style="display:flex; flex-wrap:wrap; gap:5px; width:100px">
          <div id="a" style="width:40px; height:10px"></div><div id="b" style="width:40px; height:10px"></div>
          <div id="d" style="width:40px; height:10px"></div></div>)",
     {{"c", "0,0 100x25"}, {"a", "0,0 40x10"}, {"b", "45,0 40x10"}, {"d", "0,15 40x10"}}},
    {"WrapReverseLines",
     R"(<div id="c" style="display:flex; flex-wrap:wrap-reverse; width:100px; height:40px; align-content:flex-start">
          <div id="a" style="width:60px; height:10px"></div><div id="b" style="width:60px; height:10px"></div></div>)",
     {{"a", "0,10 60x10"}, {"b", "0,0 60x10"}}},
    {"JustifyAndAlignCenter",
     R"(<div id="c" style="display:flex; width:200px; height:100px; justify-content:center; align-items:center">
          <div id="a" style="width:40px; height:20px"></div><div id="b" style="width:60px; height:30px"></div></div>)",
     {{"a", "50,40 40x20"}, {"b", "90,35 60x30"}}},
    {"SpaceBetween",
     R"(<div id="c" style="display:flex; width:200px; height:20px; justify-content:space-between">
          <div id="a" style="width:20px"></div><div id="b" style="width:20px"></div><div id="d" style="width:20px"></div></div>)",
     {{"a", "0,0 20x20"}, {"b", "90,0 20x20"}, {"d", "180,0 20x20"}}},
    {"SpaceBetweenSingleItemStartsAtStart",
     R"(<div id="c" style="display:flex; width:200px; height:20px; justify-content:space-between">
          <div id="a" style="width:20px"></div></div>)",
     {{"a", "0,0 20x20"}}},
    {"SpaceEvenly",
     R"(<div id="c" style="display:flex; width:100px; height:10px; justify-content:space-evenly">
          <div id="a" style="width:20px"></div><div id="b" style="width:20px"></div></div>)",
     {{"a", "20,0 20x10"}, {"b", "60,0 20x10"}}},
    {"CenterOverflowShiftsToStart",
     R"(<div id="c" style="display:flex; width:100px; height:10px; justify-content:center">
          <div id="a" style="width:140px; flex-shrink:0"></div></div>)",
     {{"a", "-20,0 140x10"}}},
    {"AlignSelfEnd",
     R"(<div id="c" style="display:flex; width:100px; height:50px">
          <div id="a" style="width:20px; height:10px; align-self:flex-end"></div></div>)",
     {{"a", "0,40 20x10"}}},
    {"ColumnStretchesWidthKeepsMargins",
     R"(<div id="c" style="display:flex; flex-direction:column; width:100px; height:200px">
          <div id="a" style="height:30px"></div><div id="b" style="height:50px; margin:5"></div></div>)",
     {{"a", "0,0 100x30"}, {"b", "5,35 90x50"}}},
    {"ColumnGrowsAlongHeight",
     R"(<div id="c" style="display:flex; flex-direction:column; width:50px; height:100px; row-gap:10px">
          <div id="a" style="height:20px"></div><div id="b" style="flex:1"></div></div>)",
     {{"a", "0,0 50x20"}, {"b", "0,30 50x70"}}},
    {"RowReverseUsesOrder",
     R"(<div id="c" style="display:flex; flex-direction:row-reverse; width:300px; height:10px">
          <div id="a" style="width:50px; order:2"></div><div id="b" style="width:100px; order:1; margin-right:5"></div></div>)",
     {{"b", "195,0 100x10"}, {"a", "145,0 50x10"}}},
    {"OrderBeforeOthers",
     R"(<div id="c" style="display:flex; width:100px; height:10px">
          <div id="a" style="width:10px"></div><div id="b" style="width:10px"></div><div id="d" style="width:10px; order:-1"></div></div>)",
     {{"d", "0,0 10x10"}, {"a", "10,0 10x10"}, {"b", "20,0 10x10"}}},
    {"AutoMarginsTakeFreeSpace",
     R"(<div id="c" style="display:flex; width:300px; height:10px">
          <div id="a" style="width:50px; margin-left:auto; margin-right:auto; flex-grow:1"></div></div>)",
     {{"a", "125,0 50x10"}}},
    {"PercentBasis",
     R"(<div id="c" style="display:flex; width:200px; height:10px">
          <div id="a" style="flex:0 0 25%"></div><div id="b" style="flex:1"></div></div>)",
     {{"a", "0,0 50x10"}, {"b", "50,0 150x10"}}},
    {"InlineFlexFollowsItems",
     R"(<div id="c" style="display:inline-flex; column-gap:4px; padding:2">
          <div id="a" style="width:30px; height:10px"></div><div id="b" style="width:20px; height:16px"></div></div>)",
     {{"c", "0,0 58x20"}, {"a", "2,2 30x10"}, {"b", "36,2 20x16"}}},
    {"BlockRowFillsTheBody",
     R"(<div id="c" style="display:flex; height:10px; padding:0 10 0 10">
          <div id="a" style="flex-grow:1"></div></div>)",
     {{"c", "0,0 800x10"}, {"a", "10,0 780x10"}}},
    {"NestedFlex",
     R"(<div id="c" style="display:flex; width:200px; height:40px">
          <div id="n" style="display:flex; flex-grow:1; justify-content:flex-end">
            <div id="a" style="width:30px"></div></div>
          <div id="b" style="width:50px"></div></div>)",
     {{"n", "0,0 150x40"}, {"a", "120,0 30x40"}, {"b", "150,0 50x40"}}},
    // Placed by the flow after its first layout: the items move with it.
    {"ContainerBelowABlockTakesItsItems",
     R"(<div style="height:30px"></div><div id="c" style="display:flex; width:100px; height:10px">
          <div id="a" style="width:20px; margin-left:5"></div><div id="b" style="flex-grow:1"></div></div>)",
     {{"c", "0,30 100x10"}, {"a", "5,30 20x10"}, {"b", "25,30 75x10"}}},
};

// One test body for the flex, flow, resize, size and out-of-range tables, so a change to how
// expectations are read touches all five.
class HtmlLayoutCases : public HtmlLayoutTest, public testing::WithParamInterface<LayoutCase>
{};

// An expectation "x,y WxH" is a whole rectangle, "WxH" a size alone (the
// position of a box outside flex comes from its placement). A restyled
// element gets its keys after the first layout, and only the updates they
// schedule run before the first look.
TEST_P(HtmlLayoutCases, GiveTheirBoxes)
{
    const LayoutCase& row = GetParam();
    const htmllayouttest::Document document = htmllayouttest::build(row.html);
    // Keys are applied to a document that has already been laid out. The case therefore tests what
    // the change itself schedules, not what a fresh build would give.
    if (!row.restyle.id.empty()) {
        // The lookup gives nothing for an id that the markup lacks; stopping here names the id
        // instead of styling a null widget.
        ASSERT_TRUE(document[row.restyle.id]) << row.restyle.id;
        restyle(document[row.restyle.id], row.restyle.keys);
        // Flushing and not calling layOut() is the point: a full layout would also place boxes
        // that the change forgot to schedule, and the first pass would no longer notice.
        htmllayouttest::flush();
    }
    // The first pass sees the boxes as built or restyled, the second after one more full layout. A
    // layout that adds something at each run, such as a margin or a padding, passes the first and
    // fails the second.
    for (int pass = 1; pass <= 2; ++pass) {
        for (const Box& box : row.boxes) {
            const UIWidgetPtr widget = document[box.id];
            ASSERT_TRUE(widget) << box.id;
            const std::string actual = box.rect.find(',') != std::string::npos
                                           ? describe(widget->getRect())
                                           : fmt::format("{}x{}", widget->getWidth(), widget->getHeight());
            EXPECT_EQ(actual, box.rect) << box.id << " on pass " << pass;
        }
        // Laid out again from the top, the boxes stay.
        htmllayouttest::layOut(document);
    }
}

// Growing shares out what the bases leave: 60 and 150 in 300 leave 90, and weights 1 and 2 make
// that 90 and 210. Shrinking goes by basis: 100 and 200 in 200 are 100 too wide, so they lose
// about 33 and 67 and end at 67 and 133. In a reversed row the lowest order starts at the right:
// "b" stands at 300 - 5 - 100 = 195, then "a" at 145.
INSTANTIATE_TEST_SUITE_P(Flex, HtmlLayoutCases, testing::ValuesIn(FlexCases), htmltest::CaseName());

// Box sizes of block, percentage, absolute and table boxes ("WxH").
const LayoutCase SizeCases[] = {
    {"BlockFillsParentWidth",
     R"(<div id="p" style="width:280px; height:20px; padding:0 10 0 10"><div id="a" style="padding:0 5 0 5"></div></div>)",
     {{"p", "300x20"}, {"a", "280x0"}}},
    // Fixed sizes count the paddings of their axis whichever key came last.
    {"FixedSizesCountPaddingsInAnyKeyOrder",
     R"(<div id="a" style="height:10px; padding:4; width:20px"></div><div id="b" style="padding:4; height:10px; width:20px"></div>
          <div id="c" style="width:20px; height:10px; padding-top:4; padding-right:4; padding-bottom:4; padding-left:4"></div>
          <div id="d" style="width:20px; height:10px; padding:4; padding-left:9; padding-bottom:0"></div>)",
     {{"a", "28x18"}, {"b", "28x18"}, {"c", "28x18"}, {"d", "33x14"}}},
    {"PixelWidthAddsPaddings", R"(<div id="a" style="padding:0 8 0 8; width:100px; height:2em"></div>)", {{"a", "116x2"}}},
    {"PercentOfInnerSize",
     R"(<div id="p" style="width:400px; height:201px"><div id="a" style="width:50%; height:50%"></div></div>)",
     {{"a", "200x101"}}},
    {"FitContentFollowsChildren",
     R"(<div id="p" style="width:fit-content; height:fit-content; padding:3">
          <div style="width:40px; height:10px"></div><div style="width:70px; height:5px; margin:2"></div></div>)",
     {{"p", "80x25"}}},
    {"InlineChildrenShareALine",
     R"(<div id="p" style="width:fit-content; height:fit-content">
          <span style="width:40px; height:10px"></span><span style="width:30px; height:12px"></span></div>)",
     {{"p", "70x12"}}},
    {"TableCellsShareWidth",
     R"(<table style="width:100px"><tr><td id="a"></td><td id="b"></td><td id="c"></td></tr></table>)",
     {{"a", "34x0"}, {"b", "33x0"}, {"c", "33x0"}}},
    {"TableFixedColumnsScaledDown",
     R"(<table style="width:100px"><tr><td id="a" style="width:80px"></td><td id="b" style="width:60px"></td></tr></table>)",
     {{"a", "58x0"}, {"b", "42x0"}}},
    {"TableRowHeightsFromCells",
     R"(<table id="t" style="width:100px"><tr id="r1"><td style="height:20px"></td><td id="c" style="padding:2"></td></tr>
          <tr id="r2"><td style="height:30px"></td></tr></table>)",
     {{"r1", "100x20"}, {"r2", "100x30"}, {"c", "46x16"}, {"t", "100x50"}}},
};

// Boxes placed by their anchors in the flow of their parent.
const LayoutCase FlowCases[] = {
    {"BlocksStackWithCollapsedMargins",
     R"(<div id="p" style="width:300px; height:200px"><div id="a" style="height:30px; margin-bottom:20px"></div>
          <div id="b" style="height:10px; margin-top:10px"></div></div>)",
     {{"p", "0,0 300x200"}, {"a", "0,0 300x30"}, {"b", "0,50 300x10"}}},
    {"CentredLineOfInlineBlocks",
     R"(<div id="p" style="width:100px; height:50px"><div id="a" style="display:inline-block; width:20px; height:10px"></div>
          <div id="b" style="display:inline-block; width:30px; height:10px"></div></div>)",
     {{"a", "25,0 20x10"}, {"b", "45,0 30x10"}}},
    {"BlockBelowTheTallestInline",
     R"(<div id="p" style="width:100px; height:50px"><div id="a" style="display:inline-block; width:20px; height:10px"></div>
          <div id="b" style="display:inline-block; width:30px; height:16px"></div><div id="c" style="height:5px"></div></div>)",
     {{"c", "0,16 100x5"}}},
    {"LeftFloatsAndAClearedBlock",
     R"(<div id="p" style="width:200px; height:100px"><div id="a" style="float:left; width:30px; height:10px"></div>
          <div id="b" style="float:left; width:40px; height:20px"></div><div id="c" style="clear:left; height:5px"></div></div>)",
     {{"a", "0,0 30x10"}, {"b", "30,0 40x20"}, {"c", "70,20 130x5"}}},
    {"AbsoluteOnTheRightAndBottomInsets",
     R"(<div id="p" style="position:relative; width:300px; height:100px">
          <div id="x" style="position:absolute; right:5px; bottom:5px; width:20px; height:10px"></div></div>)",
     {{"x", "275,85 20x10"}}},
    {"AbsoluteBetweenInsets",
     R"(<div id="p" style="position:relative; width:300px; height:100px">
          <div id="x" style="position:absolute; left:10px; right:10px; top:5px; height:20px"></div></div>)",
     {{"x", "10,5 280x20"}}},
    {"TableRowsStackAndCellsChain",
     R"(<table style="width:100px"><tr id="r1"><td id="a" style="height:20px"></td><td id="b"></td></tr>
          <tr id="r2"><td id="c" style="height:30px"></td><td></td></tr></table>)",
     {{"r1", "0,0 100x20"}, {"r2", "0,20 100x30"}, {"a", "0,0 50x20"}, {"b", "50,0 50x20"}, {"c", "0,20 50x30"}}},
};

// A box whose CSS size a rule changes after the first layout: what is
// sized or placed from its inside follows.
const LayoutCase ResizeCases[] = {
    {"AutoBlockFollowsAWiderParent",
     R"(<div id="p" style="width:200px; height:20px; padding:0 5 0 5"><div id="a"></div></div>)",
     {{"p", "310x20"}, {"a", "300x0"}}, {"p", {{"width", "300px"}}}},
    {"AutoBlockFollowsNewPaddingsOfAnAutoParent", R"(<div id="p" style="height:20px"><div id="a"></div></div>)",
     {{"p", "800x20"}, {"a", "780x0"}}, {"p", {{"padding", "0 10 0 10"}}}},
    {"AutoFlexContainerLaysItsItemsOutAgain",
     R"(<div id="p" style="width:200px; height:20px">
          <div id="c" style="display:flex; height:10px"><div id="a" style="width:40px"></div><div id="b" style="flex-grow:1"></div></div></div>)",
     {{"c", "0,0 300x10"}, {"a", "0,0 40x10"}, {"b", "40,0 260x10"}}, {"p", {{"width", "300px"}}}},
    {"FlexContainerTwoBlocksDownFollows",
     R"(<div id="p" style="width:200px; height:20px"><div id="m"><div id="n">
          <div id="c" style="display:flex; height:10px"><div id="a" style="flex-grow:1"></div></div></div></div></div>)",
     {{"m", "120x10"}, {"n", "120x10"}, {"c", "0,0 120x10"}, {"a", "0,0 120x10"}}, {"p", {{"width", "120px"}}}},
    {"PercentagesOfANarrowerAndTallerParent",
     R"(<div id="p" style="width:200px; height:20px"><div id="a" style="width:50%; height:50%"></div></div>)",
     {{"a", "60x30"}}, {"p", {{"height", "60px"}, {"width", "120px"}}}},
    {"TableCellsShareTheNewWidth",
     R"(<table id="t" style="width:200px"><tr id="r"><td id="a"></td><td id="b" style="height:10px"></td></tr></table>)",
     {{"r", "0,0 300x10"}, {"a", "0,0 150x10"}, {"b", "150,0 150x10"}}, {"t", {{"width", "300px"}}}},
    {"AbsoluteBoxAtAPercentageOffset",
     R"(<div id="p" style="position:relative; width:200px; height:20px">
          <div id="a" style="position:absolute; left:10%; top:0px; width:5px; height:5px"></div></div>)",
     {{"a", "40,0 5x5"}}, {"p", {{"width", "400px"}}}},
};

// Numbers from outside that no screen needs: lengths beyond a million
// pixels are read as a million, factors and bases that are no finite
// number are none, and no sum or conversion overflows.
const LayoutCase OutOfRangeCases[] = {
    {"HugePixelSizesAreCapped",
     R"(<div id="a" style="width:2147483647px; padding:0 10 0 10; height:99999999999px"></div>)",
     {{"a", "1000020x1000000"}}},
    {"InfiniteGrowIsNoGrow",
     R"(<div id="c" style="display:flex; width:300px; height:10px">
          <div id="a" style="width:10px; flex-grow:1e39"></div><div id="b" style="width:10px; flex-grow:1"></div></div>)",
     {{"a", "0,0 10x10"}, {"b", "10,0 290x10"}}},
    {"NanBasisIsAuto",
     R"(<div id="c" style="display:flex; width:300px; height:10px">
          <div id="a" style="width:10px; flex-basis:nan"></div><div id="b" style="width:10px; flex-grow:1"></div></div>)",
     {{"a", "0,0 10x10"}, {"b", "10,0 290x10"}}},
    {"HugeBasisShrinksToTheLine",
     R"(<div id="c" style="display:flex; width:300px; height:10px">
          <div id="a" style="flex-basis:1e30px"></div><div id="b" style="width:10px"></div></div>)",
     {{"a", "0,0 300x10"}, {"b", "300,0 0x10"}}},
    {"HugePercentCellIsCapped",
     R"(<table style="width:300px"><tr><td id="a" style="width:10000000%"></td><td id="b"></td></tr></table>)",
     {{"a", "3000000x0"}, {"b", "1x0"}}},
};

// Two margins that meet count once, as the larger: 30 of height and max(20, 10) put the second
// block at 50. Right and bottom insets are counted from the far edges: 300 - 5 - 20 = 275 and 100
// - 5 - 10 = 85.
INSTANTIATE_TEST_SUITE_P(Flow, HtmlLayoutCases, testing::ValuesIn(FlowCases), htmltest::CaseName());

// The expected boxes are those after the change. Children must be worked out anew from the parent:
// half of 120 by 60 is 60 by 30, an offset of 10% in 400 is 40, and an auto child of the 800-pixel
// body's block loses the new paddings, 800 - 20 = 780.
INSTANTIATE_TEST_SUITE_P(Resize, HtmlLayoutCases, testing::ValuesIn(ResizeCases), htmltest::CaseName());

// These rows give sizes alone. Pixel sizes have the paddings added: 20 + 4 + 9 = 33 wide and 10 +
// 4 + 0 = 14 high. Table columns are rounded down and the left-over pixel goes to the first: 100
// over three cells is 34, 33, 33, and 80 and 60 scaled into 100 become 58 and 42.
INSTANTIATE_TEST_SUITE_P(Sizes, HtmlLayoutCases, testing::ValuesIn(SizeCases), htmltest::CaseName());

// The cap applies before other values are added: a million and paddings of 10 + 10 make 1000020. A
// percentage is capped as a number too, so a million percent of 300 is 3000000. A basis capped at
// a million beside one of 10 takes practically the whole line when both shrink, which leaves 300
// and 0.
INSTANTIATE_TEST_SUITE_P(OutOfRange, HtmlLayoutCases, testing::ValuesIn(OutOfRangeCases), htmltest::CaseName());

// An absolute box is sized by the box sizing and placed by its anchors;
// the size it computed and the offsets it solved are its own, and a second
// pass gives the same (the CSS margins are never overwritten).
TEST_F(HtmlLayoutTest, AbsoluteBoxesSolveTheirSizeAndOffsets)
{
    // The size is the computed one as "WxH". Offsets and margins both run top, right, bottom,
    // left, as the second row shows: 10% of 100, 25% of 200, 10% of 100 and 10% of 200 are 10, 50,
    // 10, 20.
    struct AbsoluteCase
    {
        std::string html;
        std::string size;
        // An inset that the style does not give is expected as 0, like the bottom in the first
        // row.
        HtmlOffsets offsets;
        std::string margins;
    };
    for (const AbsoluteCase& row : {
             AbsoluteCase{R"(<div style="position:relative; width:300px; height:200px">
                             <div id="a" style="position:absolute; left:10px; right:10px; top:5px; height:20px"></div></div>)",
                          "280x20", {5, 10, 0, 10}, "0 0 0 0"},
             AbsoluteCase{R"(<div style="position:relative; width:200px; height:100px">
                             <div id="a" style="position:absolute; left:10%; right:25%; top:10%; bottom:10%"></div></div>)",
                          "130x80", {10, 50, 10, 20}, "0 0 0 0"},
             AbsoluteCase{R"(<div style="position:relative; width:300px; height:100px">
                             <div id="a" style="position:absolute; left:10px; right:10px; bottom:4px; height:20px; margin:0 3 0 2"></div></div>)",
                          "275x20", {0, 10, 4, 10}, "0 3 0 2"},
         }) {
        const htmllayouttest::Document document = htmllayouttest::build(row.html);
        const UIWidgetPtr box = document["a"];
        // Offsets and margins are kept apart: in the third row the margins 3 and 2 reduce the
        // width to 300 - 20 - 5 = 275 but do not enter the offsets. Were a pass to write an offset
        // into a margin, the second pass would subtract it twice.
        for (int pass = 1; pass <= 2; ++pass) {
            // Reads the computed content size, not the widget's rectangle, so the check covers the
            // box sizing before the anchors have their say.
            EXPECT_EQ(fmt::format("{}x{}", box->getCssWidth().computed, box->getCssHeight().computed), row.size)
                << row.html << " on pass " << pass;
            EXPECT_EQ(box->getHtmlOffsets(), row.offsets) << row.html;
            EXPECT_EQ(fmt::format("{} {} {} {}", box->getMarginTop(), box->getMarginRight(), box->getMarginBottom(),
                                  box->getMarginLeft()),
                      row.margins);
            htmllayouttest::layOut(document);
        }
    }
}

// Styled in one go, as a sheet's rule styles it, an absolute box of fixed
// sizes asks for its own layout: nothing else solves its offsets.
TEST_F(HtmlLayoutTest, AnAbsoluteBoxOfFixedSizesTakesItsOffsets)
{
    // The first block is 20 high and pushes "p" down to y = 20, so the absolute box must come out
    // relative to its parent and not to the body.
    const htmllayouttest::Document document = htmllayouttest::build(
        R"(<div style="height:20px"></div><div id="p" style="position:relative; width:100px; height:50px"></div>)");
    auto box = std::make_shared<UIWidget>();
    // The widget is made by hand, so it needs an element node of its own to be treated as part of
    // the document.
    box->setHtmlNode(HtmlNode::create(HtmlNodeType::Element, "div"));
    document["p"]->addChild(box);
    // All keys come in one style, with the position after the height and the left offset and
    // before the top and the width, so the result may not depend on the position being known
    // first.
    restyle(box, {{"display", "block"}, {"height", "10px"}, {"left", "30px"}, {"position", "absolute"}, {"top", "12px"},
                  {"width", "20px"}});
    // What the document does for each widget it builds.
    box->scheduleHtmlUpdate(PendingHtmlPlacement);
    htmllayouttest::flush();
    // The parent stands at 0,20; left 30 and top 12 give 30,32.
    EXPECT_EQ(describe(box->getRect()), "30,32 20x10");
}

TEST_F(HtmlLayoutTest, AFitContentBoxFollowsAChildAddedLater)
{
    const htmllayouttest::Document document = htmllayouttest::build(
        R"(<div id="p" style="width:fit-content; height:fit-content"><div style="width:40px; height:10px"></div></div>)");
    // The starting size must be right first; otherwise the later comparison would say nothing
    // about the added child.
    ASSERT_EQ(document["p"]->getSize(), Size(40, 10));

    // Styled before it joins: only joining tells the box.
    auto child = std::make_shared<UIWidget>();
    child->setHtmlNode(HtmlNode::create(HtmlNodeType::Element, "div"));
    child->setDisplay(DisplayType::Block);
    // The flag picks the axis: true is the width, false the height.
    child->setCssSize(true, SizeUnit::Px, 60);
    child->setCssSize(false, SizeUnit::Px, 5);
    document["p"]->addChild(child);
    htmllayouttest::flush();
    // The blocks stack, so the width is the larger of 40 and 60 and the height is the sum 10 + 5.
    EXPECT_EQ(document["p"]->getSize(), Size(60, 15));
}

TEST_F(HtmlLayoutTest, NestedFlexBoxesFollowAnItemThatGrows)
{
    const htmllayouttest::Document document = htmllayouttest::build(
        R"(<div id="a" style="display:inline-flex; width:fit-content">
             <div id="b" style="display:inline-flex; width:fit-content; padding:0 1 0 1">
             <div id="c" style="display:inline-flex; width:fit-content"><div id="x" style="width:10px; height:10px"></div>
             </div></div></div>)");
    // Reads the three widths from the outside in at the time of the call, so the same lambda
    // serves before and after each change.
    const auto widths = [&] {
        return fmt::format("{} {} {}", document["a"]->getWidth(), document["b"]->getWidth(), document["c"]->getWidth());
    };
    // The item is 10 wide and so is "c". "b" adds a padding of 1 on each side and "a" wraps "b",
    // hence 12 and 12.
    ASSERT_EQ(widths(), "12 12 10");
    // First wider, then narrower: boxes that only ever grow with their content would pass 30 and
    // fail at 20.
    for (const char* width : {"30px", "20px"}) {
        // Only the innermost item is changed. The new width has to climb through three fit-content
        // boxes within the one flush that follows.
        document["x"]->applyCssSize(true, width);
        htmllayouttest::flush();
        // std::stoi stops at the first character that is no digit, so "30px" gives 30 and the
        // expected widths are 32, 32 and 30.
        const int item = std::stoi(width);
        EXPECT_EQ(widths(), fmt::format("{} {} {}", item + 2, item + 2, item)) << width;
    }
}

// A box's display picks its layout: a flex or a table layout, else the
// plain anchor layout. A box that changes its display takes the anchors of
// its absolute child to the new layout, and the new one places the others.
TEST_F(HtmlLayoutTest, ABoxChangingItsDisplayChangesItsLayoutAndKeepsItsChildrensAnchors)
{
    const htmllayouttest::Document document = htmllayouttest::build(
        R"(<div id="c" style="position:relative; width:200px; height:40px">
             <div id="a" style="width:30px; height:10px"></div><div id="b" style="width:50px; height:10px"></div>
             <div id="x" style="position:absolute; right:5px; top:6px; width:20px; height:8px"></div></div>)");
    const UIWidgetPtr box = document["c"];
    // Fetches the layout anew at each call, because a change of display may have put another
    // object in its place. Flex and table are asked about first, and "anchor" is what remains.
    const auto kind = [&] {
        const UILayoutPtr& layout = box->getLayout();
        return !layout ? "none" : layout->isUIFlexLayout() ? "flex" : layout->isUITableLayout() ? "table" : "anchor";
    };
    const auto places = [&] {
        return fmt::format("{} | {} | {}", describe(document["a"]->getRect()), describe(document["b"]->getRect()),
                           describe(document["x"]->getRect()));
    };
    // The steps build on each other: each starts from the layout the one before it left. "none"
    // must leave the flex layout and the places alone, and the return to "block" must stack the
    // children again. The absolute child stays at 200 - 5 - 20 = 175 and 6 throughout.
    const struct
    {
        const char* display;
        const char* kind;
        const char* places;
    } steps[] = {
        {"block", "anchor", "0,0 30x10 | 0,10 50x10 | 175,6 20x8"},
        {"flex", "flex", "0,0 30x10 | 30,0 50x10 | 175,6 20x8"},
        {"none", "flex", "0,0 30x10 | 30,0 50x10 | 175,6 20x8"},
        {"flex", "flex", "0,0 30x10 | 30,0 50x10 | 175,6 20x8"},
        {"block", "anchor", "0,0 30x10 | 0,10 50x10 | 175,6 20x8"},
    };
    for (const auto& step : steps) {
        restyle(box, {{"display", step.display}});
        htmllayouttest::flush();
        EXPECT_STREQ(kind(), step.kind) << step.display;
        // Holds in the flex steps as well: the flex layout also answers as an anchor layout. The
        // static cast on the next line relies on it, so this has to stop the test when it fails.
        ASSERT_TRUE(box->getLayout()->isUIAnchorLayout());
        const auto anchors = std::static_pointer_cast<UIAnchorLayout>(box->getLayout());
        // Checked apart from the places: a child left behind without anchors could still stand at
        // the old coordinates.
        EXPECT_TRUE(anchors->hasAnchors(document["x"])) << step.display;
        EXPECT_EQ(places(), step.places) << step.display;
    }
}

TEST_F(HtmlLayoutTest, CssWidthRecordsPaddingsAndTheDeclaredText)
{
    const htmllayouttest::Document document =
        htmllayouttest::build(R"(<div id="a" style="padding:0 8 0 8; width: 100PX "></div>)");
    const CssSize& width = document["a"]->getCssWidth();
    EXPECT_EQ(width.unit, SizeUnit::Px);
    // The value includes the paddings, 100 + 8 + 8, while the computed size stays at the declared
    // 100.
    EXPECT_EQ(width.value, 116);
    EXPECT_EQ(width.computed, 100);
    // The node's style map holds the text in lower case and without the outer blanks: "100PX " is
    // stored as "100px".
    EXPECT_EQ(document.root->getChildren()[0]->getStyles()["styles"]["width"].value, "100px");
}

TEST_F(HtmlLayoutTest, InheritTextShowsTheNodesTextInPlaceOfChildren)
{
    const HtmlNodePtr root = html::parse("<div>Hello <b>world</b></div>");
    const auto apply = [](const UIWidgetPtr& widget, const char* value) { restyle(widget, {{"inherit-text", value}}); };
    // Each value gets a new widget with a child already in it, so "true" has something to remove
    // and "false" something to keep. The text is that of the whole element, the nested bold part
    // included.
    for (const char* value : {"true", "false"}) {
        auto widget = std::make_shared<UIWidget>();
        widget->setHtmlNode(root->getChildren()[0]);
        widget->addChild(std::make_shared<UIWidget>());
        apply(widget, value);
        const bool on = std::string(value) == "true";
        EXPECT_EQ(widget->getText(), on ? "Hello world" : "");
        EXPECT_EQ(widget->getChildCount(), on ? 0 : 1);
    }
    // Has children but no HTML node, so the key must not clear them.
    auto outside = std::make_shared<UIWidget>();
    outside->addChild(std::make_shared<UIWidget>());
    apply(outside, "true");
    EXPECT_EQ(outside->getChildCount(), 1) << "only widgets of documents take their node's text";
}

TEST_F(HtmlLayoutTest, DuplicateIdsKeepTheirHtmlIds)
{
    const htmllayouttest::Document document = htmllayouttest::buildWithoutLayout(
        R"(<div id="p"><div id="x"></div><div id="x"></div><div></div></div>)");
    // The widgets are listed with the outer element first, so index 0 is "p".
    const UIWidgetPtr parent = document.widgets[0];
    std::vector<std::string> ids;
    for (const UIWidgetPtr& widget : parent->getChildren()) {
        // Called on the siblings in tree order. Both elements named "x" get an id starting with
        // "html_", but only one of them may also use "x" as its widget id.
        widget->assignHtmlId();
        // An element without an id keeps the widget's own.
        if (widget->getHtmlNode()->getAttr("id").empty()) {
            EXPECT_TRUE(widget->getId().starts_with("widget"));
            ids.push_back("own");
            continue;
        }
        EXPECT_TRUE(widget->getHtmlId().starts_with("html_")) << widget->getHtmlId();
        // Reduces the generated ids to the word "html", because their exact text is not fixed
        // here; the test compares only which element got which kind.
        ids.push_back(widget->getId() == widget->getHtmlId() ? "html" : widget->getId());
    }
    // The element the document's lookup answers for the id keeps it.
    const HtmlNodePtr owner = document.widgets[0]->getHtmlNode()->getElementById("x");
    // Either of the two duplicates may be the one the lookup finds. The expected list is built
    // from its answer, so the test requires agreement between lookup and widgets and not a certain
    // order.
    const bool firstOwns = owner == parent->getChildren()[0]->getHtmlNode();
    EXPECT_EQ(ids, (std::vector<std::string>{firstOwns ? "x" : "html", firstOwns ? "html" : "x", "own"}));
    EXPECT_NE(parent->getChildren()[0]->getHtmlId(), parent->getChildren()[1]->getHtmlId());
}

// The table pass alone, on a tree not laid out yet.
TEST_F(HtmlLayoutTest, TableGridFollowsSpans)
{
    // The id names the widget that is measured, which may be a cell, a row or the table itself;
    // the size is "WxH".
    struct TableCase
    {
        std::string html;
        std::string id;
        std::string size;
    };
    for (const TableCase& row : {
             // colspan 3 with a need of 100 raises each column to 34.
             TableCase{R"(<table id="t"><tr><td colspan="3" style="width:100px"></td></tr>
                         <tr><td id="x"></td><td></td><td></td></tr></table>)", "x", "34x0"},
             // A rowspan of the first row pushes the next row's first cell to column 1.
             TableCase{R"(<table id="t"><tr><td rowspan="2" style="width:50px"></td><td style="width:70px"></td></tr>
                         <tr><td id="x"></td></tr></table>)", "x", "70x0"},
             // "colrows" stands in for a missing rowspan.
             TableCase{R"(<table id="t"><tr><td colrows="2" style="width:50px"></td><td style="width:70px"></td></tr>
                         <tr><td id="x"></td></tr></table>)", "x", "70x0"},
             // A rowspan of 5 on the second-to-last row counts as 2: 100 / 2 per row.
             TableCase{R"(<table id="t"><tr><td></td></tr><tr id="x"><td rowspan="5" style="height:100px"></td></tr>
                         <tr><td></td></tr></table>)", "x", "0x50"},
             // Spans beyond 1000 are cut and unreadable spans count as 1.
             TableCase{R"(<table id="t"><tr><td colspan="x" style="width:30px"></td>
                         <td colspan="5000" style="width:2000px"></td></tr></table>)", "t", "2030x0"},
             // Columns that need 100 and 150 in a 400-pixel table grow to 175 and 225.
             TableCase{R"(<table id="t" style="width:400px"><tr><td style="width:100px"></td><td id="x" style="width:150px"></td></tr>
                         <tr><td></td><td id="y"></td></tr></table>)", "y", "225x0"},
         }) {
        htmllayouttest::Document document = htmllayouttest::buildWithoutLayout(row.html);
        // Runs the table pass directly, with no flush before it, so the sizes come from the grid
        // alone. In the last row the spare 400 - 250 = 150 is shared equally, 75 a column, not in
        // proportion to 100 and 150: that is how 175 and 225 come about.
        UITableLayout::layOut(*document["t"]);
        const UIWidgetPtr widget = document[row.id];
        ASSERT_TRUE(widget) << row.html;
        EXPECT_EQ(fmt::format("{}x{}", widget->getWidth(), widget->getHeight()), row.size) << row.html;
    }
}

// The anchors a widget's placement gave it, sorted: "edge:hooked.edge".
std::string anchorsOf(const UIWidgetPtr& widget)
{
    // Indexed by the value of Fw::AnchorEdge, so the names must stand in the order of the
    // enumerators. A new edge needs its entry at the matching place.
    static const char* const Edges[] = {"none", "top", "bottom", "left", "right", "vcenter", "hcenter"};
    const UIAnchorLayoutPtr layout = widget->getAnchoredLayout();
    // A widget without an anchored layout or without a group ends up as an empty text, which is
    // what the flex child's case expects.
    const UIAnchorGroupPtr group = layout ? layout->getAnchorGroup(widget) : nullptr;
    std::vector<std::string> anchors;
    if (group)
        for (const UIAnchorPtr& anchor : group->getAnchors())
            anchors.push_back(fmt::format("{}:{}.{}", Edges[anchor->getAnchoredEdge()], anchor->getHookedWidgetId(),
                                          Edges[anchor->getHookedEdge()]));
    // Makes the text independent of the order in which the placement added the anchors. Expected
    // strings must therefore be in alphabetical order too, for example "left:" before "right:"
    // before "top:".
    std::sort(anchors.begin(), anchors.end());
    std::string text;
    for (const std::string& anchor : anchors)
        text += (text.empty() ? "" : " ") + anchor;
    return text;
}

struct PlacementCase
{
    std::string name;
    std::string html;
    // Pairs of a widget id and its full anchor text. Widgets that a row does not list are not
    // checked, but a listed one must have exactly these anchors and no more.
    std::vector<Box> anchors;
    // Runs before the first layout, for values no style key gives.
    void (*prepare)(const htmllayouttest::Document&) = nullptr;
};

// Works on the element with the id "p", so rows that use it must have one.
void alignParentLeft(const htmllayouttest::Document& document)
{
    document["p"]->setTextAlign(Fw::AlignLeft);
}

// The hooked name is the one the placement used, an id or a word such as "parent" or "next". A
// line breaks when the next box goes past the width: 60 + 60 in 100 starts a new line under "a",
// while 40 + 60 fits exactly and follows it. A block after inline boxes hooks the tallest of them,
// "b" with 20 among 10, 20 and 5.
const PlacementCase PlacementCases[] = {
    {"FirstInlineCentredNextChained", R"(<div id="p"><span id="a"></span><span id="b"></span></div>)",
     {{"a", "hcenter:parent.hcenter top:parent.top"}, {"b", "left:a.right top:a.top"}}},
    {"LeftAlignedInlineBlocksChain",
     R"(<div id="p"><div id="a" style="display:inline-block"></div><div id="b" style="display:inline-block"></div></div>)",
     {{"a", "left:parent.left top:parent.top"}, {"b", "left:a.right top:a.top"}}, alignParentLeft},
    {"RightAlignedInlinesHookTheNext",
     R"(<div id="p" style="text-align:right"><span id="a"></span><span id="b"></span></div>)",
     {{"a", "right:parent.right top:parent.top"}, {"b", "right:next.left top:a.top"}},
     [](const htmllayouttest::Document& document) { document["p"]->setTextAlign(Fw::AlignRight); }},
    {"BlockBelowTheTallestOfTheLine",
     R"(<div id="p"><span id="a" style="height:10px"></span><span id="b" style="height:20px"></span>
          <span id="s" style="height:5px"></span><div id="c"></div></div>)",
     {{"c", "left:parent.left top:b.bottom"}}, alignParentLeft},
    {"BlocksStack", R"(<div id="p"><div id="a"></div><div id="b"></div></div>)",
     {{"a", "left:parent.left top:parent.top"}, {"b", "left:parent.left top:a.bottom"}}},
    {"JustifyItemsCentresBlocks", R"(<div id="p" style="justify-items:center"><div id="a"></div><div id="b"></div></div>)",
     {{"a", "hcenter:parent.hcenter top:parent.top"}, {"b", "hcenter:parent.hcenter top:a.bottom"}}},
    {"InlineThatDoesNotFitStartsALine",
     R"(<div id="p" style="display:list-item; width:100px"><span id="a" style="width:60px"></span><span id="b" style="width:60px"></span></div>)",
     {{"a", "left:parent.left top:parent.top"}, {"b", "left:parent.left top:a.bottom"}}},
    {"InlineThatFitsFollows",
     R"(<div id="p" style="display:list-item; width:100px"><span id="a" style="width:40px"></span><span id="b" style="width:60px"></span></div>)",
     {{"b", "left:a.right top:a.top"}}},
    {"LeftFloatsSideBySideAndClearGoesBelow",
     R"(<div id="p"><div id="a" style="float:left"></div><div id="b" style="float:inline-start"></div>
          <div id="c" style="clear:left"></div></div>)",
     {{"a", "left:parent.left top:parent.top"}, {"b", "left:a.right top:a.top"}, {"c", "left:b.right right:parent.right top:b.bottom"}}},
    {"RightFloatAfterABlockAlignsWithIt",
     R"(<div id="p"><div id="l" style="float:left"></div><div id="a"></div><div id="r" style="float:right"></div></div>)",
     {{"a", "left:l.right right:parent.right top:parent.top"}, {"r", "right:parent.right top:a.top"}}},
    {"ClearBothTakesTheLowerFloat",
     R"(<div id="p"><div id="l" style="float:left; height:10px"></div><div id="r" style="float:right; height:30px"></div>
          <div id="c" style="clear:both"></div></div>)",
     {{"c", "left:l.right right:parent.right top:r.bottom"}},
     [](const htmllayouttest::Document& document) { document["r"]->setRect(Rect(0, 0, 10, 30)); }},
    {"TableCellTakesItsRowsTextAlign",
     R"(<table><tr style="text-align:center"><td id="c1"><div id="x"></div></td><td id="c2" style="vertical-align:bottom"><div id="y"></div></td></tr></table>)",
     {{"x", "hcenter:parent.hcenter top:parent.top"}, {"y", "bottom:parent.bottom hcenter:parent.hcenter"}}},
    {"TableRowsStackAndCellsChain",
     R"(<table><tr id="r1"><td id="c1"></td><td id="c2"></td></tr><tr id="r2"></tr><caption id="t"></caption></table>)",
     {{"r1", "left:parent.left right:parent.right top:parent.top"}, {"r2", "left:parent.left right:parent.right top:r1.bottom"},
      {"c1", "left:parent.left top:parent.top"}, {"c2", "left:c1.right top:parent.top"},
      {"t", "left:parent.left right:parent.right top:parent.top"}}},
    {"AbsoluteToTheInsetsGiven",
     R"(<div style="position:relative"><div id="x" style="position:absolute; right:5px; bottom:5px"></div>
          <div id="y" style="position:absolute; left:0; right:0"></div></div>)",
     {{"x", "bottom:parent.bottom right:parent.right"}, {"y", "left:parent.left right:parent.right top:parent.top"}}},
    {"FlexChildrenGetNoAnchors", R"(<div style="display:flex"><div id="x" style="float:left"></div></div>)", {{"x", ""}}},
    {"PlacementWins", R"(<div id="p"><div id="x" style="float:left"></div></div>)",
     {{"x", "bottom:parent.bottom right:parent.right"}},
     [](const htmllayouttest::Document& document) { document["x"]->setPlacement(Fw::AlignBottomRight); }},
};

class FlowPlacement : public HtmlLayoutTest, public testing::WithParamInterface<PlacementCase>
{};

TEST_P(FlowPlacement, AnchorsBoxes)
{
    const PlacementCase& row = GetParam();
    // Built without a layout because prepare has to come first: a text alignment or placement set
    // afterwards would meet anchors that were already chosen.
    const htmllayouttest::Document document = htmllayouttest::buildWithoutLayout(row.html);
    if (row.prepare)
        row.prepare(document);
    htmllayouttest::layOut(document);
    for (const Box& box : row.anchors) {
        const UIWidgetPtr widget = document[box.id];
        ASSERT_TRUE(widget) << box.id;
        // Compares the choice of anchors, not coordinates, so a failure here points at the
        // placement and not at the sums of the anchor layout.
        EXPECT_EQ(anchorsOf(widget), box.rect) << box.id;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FlowPlacement, testing::ValuesIn(PlacementCases), htmltest::CaseName());

// Text nodes with the test font "fixed": every glyph 4 wide, 10 high.
class HtmlTextLayoutTest : public HtmlLayoutTest
{
protected:
    void SetUp() override
    {
        // The order counts: the font files must exist and the directory must be on the search path
        // before importFont looks for "/fixed". The default font has to be set before a test
        // builds its document, since the text widgets are measured with it.
        fontfixtures::writeFonts(m_dir.path());
        g_resources.init("html_tests");
        ASSERT_TRUE(g_resources.addSearchPath(m_dir.path().string()));
        ASSERT_TRUE(g_fonts.importFont("/fixed"));
        g_fonts.setDefaultWidgetFont(g_fonts.getFont("fixed"));
    }
    void TearDown() override
    {
        // The base class flushes first, while the font is still there for updates that measure
        // text. Fonts, textures and resources are then cleared in the reverse of the order in
        // which they came into use.
        HtmlLayoutTest::TearDown();
        g_fonts.clearFonts();
        g_textures.clearCache();
        g_resources.terminate();
    }

    // A member of the fixture, so it outlives TearDown and the directory is still there when the
    // resource manager ends.
    TempDir m_dir{"kvn-htmltext"};
};

TEST_F(HtmlTextLayoutTest, TextTakesItsOwnWidthInAFitContentParentElseTheParents)
{
    const htmllayouttest::Document fitting =
        htmllayouttest::build(R"(<div id="p" style="width:fit-content; height:fit-content; padding:1">abcd</div>)");
    const UIWidgetPtr text = fitting["p"]->getFirstChild();
    ASSERT_TRUE(text);
    // Four glyphs of 4 make 16, one line is 10 high, and the box adds its padding of 1 on each
    // side: 18 by 12.
    EXPECT_EQ(text->getSize(), Size(16, 10));
    EXPECT_EQ(fitting["p"]->getSize(), Size(18, 12)) << "the box follows its text";

    const htmllayouttest::Document filling = htmllayouttest::build(R"(<div id="p" style="width:100px">abcd</div>)");
    // With a fixed parent width the text widget is as wide as the parent, although its glyphs need
    // only 16. That is the width it wraps in.
    EXPECT_EQ(filling["p"]->getFirstChild()->getWidth(), 100);
}

// Blocks of auto height take the height of their text as wrapped in their
// width, at the first layout and after a rule changes the width.
TEST_F(HtmlTextLayoutTest, AutoHeightsFollowTheirWrappedText)
{
    const htmllayouttest::Document document = htmllayouttest::build(
        R"(<div id="p" style="width:20px; padding:1"><div id="a" style="padding:1">abcd efgh</div><div id="b">ijkl</div></div>)");
    const UIWidgetPtr text = document["a"]->getFirstChild();
    ASSERT_TRUE(text);
    // The order is "p", "a", the text in "a", then "b"; the numbers have to add up from the inside
    // out.
    const auto heights = [&] {
        return fmt::format("{} {} {} {}", document["p"]->getHeight(), document["a"]->getHeight(), text->getHeight(),
                           document["b"]->getHeight());
    };
    // "abcd efgh" needs 16 + 2 + 16 = 34 and does not fit in 20, so the text takes two lines of
    // 10. "a" adds its paddings for 22, "b" has one line, and "p" is 22 + 10 + 2 = 34.
    EXPECT_EQ(heights(), "34 22 20 10") << "two lines of four glyphs in a, one in b";
    // Wide enough for one line in each block. The heights must fall again, which fails if a box
    // keeps the largest height it ever had.
    restyle(document["p"], {{"width", "100px"}});
    htmllayouttest::flush();
    EXPECT_EQ(heights(), "24 12 10 10");
    EXPECT_EQ(text->getWidth(), 100) << "the text takes its parent's new width";
    restyle(document["p"], {{"width", "12px"}});
    htmllayouttest::flush();
    // Width changes have to reach the text before heights are taken from it: 40 of text give 42
    // for "a", and with 20 for "b" and the paddings "p" is 64.
    EXPECT_EQ(heights(), "64 42 40 20") << "four lines of two glyphs in a, two in b";
}

}
