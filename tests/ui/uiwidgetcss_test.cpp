/*
 * Applies style keys to bare widgets and reads the outcome back through their getters. A small
 * kzui block is parsed into a node and applied to a new widget; a probe then prints the fields of
 * interest as one string, which is compared with the expected text of a table row. The flex
 * shorthand has a table of its own and goes straight to the widget, without a parse. The remaining
 * tests cover values that cannot be read, setters for several sides, and sizes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include <fmt/format.h>

#include "common/logcapture.h"
#include "events/eventdispatcher.h"
#include "kzml/kzmldocument.h"
#include "kzml/kzmlnode.h"
#include "ui/uiwidget.h"

namespace
{

class UIWidgetCssTest : public testing::Test
{
protected:
    // Initialised once per process: a dispatcher does not start again after
    // its shutdown.
    static void SetUpTestSuite() { g_dispatcher.init(); }
    // Runs the events a test left queued before the next test begins.
    void TearDown() override { g_dispatcher.poll(); }

    // A widget styled with the keys of a kzui block.
    static std::shared_ptr<UIWidget> styled(const std::string& keys)
    {
        // The keys become children of the Widget line, so each needs its indentation and its own
        // line end. That Widget node is the one at index 0 of the parsed document.
        std::istringstream in("Widget\n" + keys);
        auto widget = std::make_shared<UIWidget>();
        widget->applyStyle(KZMLDocument::parse(in, "test.kzui")->atIndex(0));
        return widget;
    }
};

std::string describe(const FlexBasis& basis)
{
    // Indexed by the number of the unit, so the names must keep the order of the unit's enum, and
    // a new unit needs a name here.
    static const char* const Units[] = {"auto", "px", "percent", "content"};
    return fmt::format("{} {}", Units[static_cast<int>(basis.unit)], basis.value);
}

// Prints the sides as top, right, bottom, left, with an "a" behind each automatic one. An
// automatic side has the value 0, so "margin: auto 10" reads "0a 10 0a 10".
std::string margins(const UIWidget& w)
{
    return fmt::format("{}{} {}{} {}{} {}{}", w.getMarginTop(), w.isMarginTopAuto() ? "a" : "", w.getMarginRight(),
                       w.isMarginRightAuto() ? "a" : "", w.getMarginBottom(), w.isMarginBottomAuto() ? "a" : "",
                       w.getMarginLeft(), w.isMarginLeftAuto() ? "a" : "");
}

std::string paddings(const UIWidget& w)
{
    return fmt::format("{} {} {} {}", w.getPaddingTop(), w.getPaddingRight(), w.getPaddingBottom(), w.getPaddingLeft());
}

// One row of the key table. The probe turns whatever the row is about into a string, so enums,
// floats and flags fit one table. The name becomes part of the test's name, so it must be unique
// and hold only letters, digits and underscores.
struct KeyCase
{
    std::string name;
    std::string keys;
    std::function<std::string(const UIWidget&)> probe;
    std::string expected;
};

// Probes shared by several rows; enums are printed as their numbers, so renumbering an enum
// changes the expected texts.
const auto Display = [](const UIWidget& w) { return std::to_string(static_cast<int>(w.getDisplay())); };
const auto Flow = [](const UIWidget& w) {
    const FlexStyle s = w.getFlexStyle();
    return fmt::format("{} {}", static_cast<int>(s.direction), static_cast<int>(s.wrap));
};
const auto Gaps = [](const UIWidget& w) {
    const FlexStyle s = w.getFlexStyle();
    return fmt::format("{} {}", s.rowGap, s.columnGap);
};
const auto Basis = [](const UIWidget& w) { return describe(w.getFlexStyle().flexBasis); };

// Keys apply in the order written, so a row with two keys shows what the second changes and what
// it leaves: "gap: 4" and then "row-gap: Normal" gives "0 4", with the column gap kept. Too many
// words are treated differently by the two box keys: margin uses the first four of five, padding
// changes nothing.
const KeyCase KeyCases[] = {
    {"DisplayInCapitals", "  display: FLEX\n", Display, "4"},
    {"DisplayNoneHides", "  display: none\n", [](const UIWidget& w) { return fmt::format("{} {}", Display(w), w.isExplicitlyVisible()); }, "0 false"},
    {"FlowDirectionAndWrap", "  flex-flow: column wrap\n", Flow, "2 1"},
    {"FlowDirectionOnlyKeepsWrap", "  flex-wrap: wrap-reverse\n  flex-flow: row-reverse\n", Flow, "1 2"},
    {"JustifyStartWord", "  justify-content: flex-start\n", [](const UIWidget& w) { return std::to_string(static_cast<int>(w.getFlexStyle().justifyContent)); }, "0"},
    {"JustifyRight", "  justify-content: right\n", [](const UIWidget& w) { return std::to_string(static_cast<int>(w.getFlexStyle().justifyContent)); }, "1"},
    {"AlignItemsBottom", "  align-items: bottom\n", [](const UIWidget& w) { return std::to_string(static_cast<int>(w.getFlexStyle().alignItems)); }, "2"},
    {"AlignContentSpaceEvenly", "  align-content: space-evenly\n", [](const UIWidget& w) { return std::to_string(static_cast<int>(w.getFlexStyle().alignContent)); }, "6"},
    {"AlignSelfUnknownIsStretch", "  align-self: sideways\n", [](const UIWidget& w) { return std::to_string(static_cast<int>(w.getFlexStyle().alignSelf)); }, "1"},
    {"GapPixelsBoth", "  gap: 10px\n", Gaps, "10 10"},
    {"RowGapNormal", "  gap: 4\n  row-gap: Normal\n", Gaps, "0 4"},
    {"NegativeGapIsZero", "  column-gap: -5\n", Gaps, "0 0"},
    {"GrowNegativeIsZero", "  flex-grow: -2\n", [](const UIWidget& w) { return fmt::format("{}", w.getFlexStyle().flexGrow); }, "0"},
    {"ShrinkFraction", "  flex-shrink: 0.5\n", [](const UIWidget& w) { return fmt::format("{}", w.getFlexStyle().flexShrink); }, "0.5"},
    {"OrderNegative", "  order: -1\n", [](const UIWidget& w) { return std::to_string(w.getFlexStyle().order); }, "-1"},
    {"BasisPercent", "  flex-basis: 50%\n", Basis, "percent 50"},
    {"BasisPixels", "  flex-basis: 20px\n", Basis, "px 20"},
    {"BasisNoNumber", "  flex-basis: wide\n", Basis, "auto 0"},
    {"BasisContent", "  flex-basis: Content\n", Basis, "content 0"},
    {"MarginAutoAndTen", "  margin: auto 10\n", margins, "0a 10 0a 10"},
    {"MarginFiveWordsUsesFour", "  margin: 1 2 3 4 5\n", margins, "1 2 3 4"},
    {"MarginSideAuto", "  margin-left: 7\n  margin-left: AUTO\n", margins, "0 0 0 0a"},
    {"PaddingThreeWords", "  padding: 1 2 3\n", paddings, "1 2 3 2"},
    {"PaddingFiveWordsChangesNothing", "  padding: 1 2 3 4 5\n", paddings, "0 0 0 0"},
    {"PaddingSide", "  padding-left: 6px\n", paddings, "0 0 0 6"},
    {"ClearComparedAsWritten", "  clear: Both\n", [](const UIWidget& w) { return std::to_string(static_cast<int>(w.getClear())); }, "0"},
    {"FloatLowerCased", "  float: Left\n", [](const UIWidget& w) { return std::to_string(static_cast<int>(w.getFloat())); }, "1"},
    {"JustifyItemsEnd", "  justify-items: inline-end\n", [](const UIWidget& w) { return std::to_string(static_cast<int>(w.getJustifyItems())); }, "3"},
    {"OverflowVisibleNoClipping", "  clipping: true\n  overflow: visible\n", [](const UIWidget& w) { return fmt::format("{} {}", static_cast<int>(w.getOverflow()), w.isClipping()); }, "0 false"},
    {"OverflowScrollClips", "  overflow: scroll\n", [](const UIWidget& w) { return fmt::format("{} {}", static_cast<int>(w.getOverflow()), w.isClipping()); }, "2 true"},
    {"PositionAbsolute", "  position: Absolute\n", [](const UIWidget& w) { return std::to_string(static_cast<int>(w.getPositionType())); }, "1"},
    {"InsetsAndUnits", "  left: 10px\n  top: 50%\n  right: auto\n", [](const UIWidget& w) {
         // The unit numbers belong to the inset's own type: px is 2 and percent 4 here, against 1
         // and 2 for a flex basis. An inset of auto counts as not set.
         return fmt::format("{}:{} {}:{} {}", static_cast<int>(w.getInsetLeft().unit), w.getInsetLeft().value,
                            static_cast<int>(w.getInsetTop().unit), w.getInsetTop().value, w.getInsetRight().isSet());
     }, "2:10 4:50 false"},
    {"LineHeight", "  line-height: 18px\n", [](const UIWidget& w) {
         return fmt::format("{} {}", w.getCssLineHeight().value, w.getCssLineHeight().computed);
     }, "18 18"},
};

// Joins the fixture with the row parameter, so styled and the polling after each test serve the
// table too.
class CssStyleKeys : public UIWidgetCssTest, public testing::WithParamInterface<KeyCase>
{};

TEST_P(CssStyleKeys, SetTheirValues)
{
    const KeyCase& row = GetParam();
    EXPECT_EQ(row.probe(*styled(row.keys)), row.expected);
}

// Names each test after its row instead of its index, so a failure shows which key broke.
INSTANTIATE_TEST_SUITE_P(Keys, CssStyleKeys, testing::ValuesIn(KeyCases),
                         [](const testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

// A value that cannot be read is logged and ends the style at that key, without an exception
// reaching the caller. What came before stays applied and what comes after is not reached.
TEST_F(UIWidgetCssTest, UnreadableValuesFailTheStyleAndKeepTheKeysBefore)
{
    struct Failure
    {
        std::string keys;
        std::string message;
    };
    for (const Failure& failure : {
             Failure{"  gap: 3\n  display: sideways\n  order: 4\n", "Invalid display value 'sideways'"},
             Failure{"  gap: 3\n  flex-grow: much\n  order: 4\n", "much"},
             Failure{"  gap: 3\n  order: first\n", "first"},
         }) {
        // Must exist before the widget is styled, since the message is logged during applyStyle.
        LogCapture log;
        const auto widget = styled(failure.keys);
        EXPECT_NE(log.text().find("failed to apply style to widget"), std::string::npos) << failure.keys;
        EXPECT_NE(log.text().find(failure.message), std::string::npos) << log.text();
        EXPECT_EQ(widget->getFlexStyle().rowGap, 3);
        // In the first two rows "order: 4" follows the bad key and is skipped; in the last one the
        // order itself is the bad value. Either way it keeps its default of 0.
        EXPECT_EQ(widget->getFlexStyle().order, 0);
    }
}

// One flex value with the three parts it must set; the basis is written as describe prints it.
struct ShorthandCase
{
    std::string name;
    std::string value;
    float grow;
    float shrink;
    std::string basis;
};

// The parts left out depend on what is given. Numbers alone set a basis of "px 0", so "2" means
// grow 2, shrink 1 and no width of its own, while "auto" and "none" set "auto 0". A basis alone,
// such as "10px", brings grow 1 and shrink 1. A negative grow becomes 0.
const ShorthandCase ShorthandCases[] = {
    {"Auto", "auto", 1, 1, "auto 0"},
    {"AutoInCapitals", "AUTO", 1, 1, "auto 0"},
    {"None", "none", 0, 0, "auto 0"},
    {"GrowOnly", "2", 2, 1, "px 0"},
    {"GrowAndShrink", "2 3", 2, 3, "px 0"},
    {"AllThree", "1 0 50%", 1, 0, "percent 50"},
    {"GrowAndBasis", "2   100px", 2, 1, "px 100"},
    {"BasisOnly", "10px", 1, 1, "px 10"},
    {"ContentBasis", "content", 1, 1, "content 0"},
    {"NegativeGrowClamped", "-1", 0, 1, "px 0"},
};

class FlexShorthand : public UIWidgetCssTest, public testing::WithParamInterface<ShorthandCase>
{};

TEST_P(FlexShorthand, SetsGrowShrinkAndBasis)
{
    const ShorthandCase& row = GetParam();
    UIWidget widget;
    widget.applyFlexShorthand(row.value);
    const FlexStyle style = widget.getFlexStyle();
    EXPECT_FLOAT_EQ(style.flexGrow, row.grow);
    EXPECT_FLOAT_EQ(style.flexShrink, row.shrink);
    EXPECT_EQ(describe(style.flexBasis), row.basis);
}

INSTANTIATE_TEST_SUITE_P(Values, FlexShorthand, testing::ValuesIn(ShorthandCases),
                         [](const testing::TestParamInfo<ShorthandCase>& info) { return info.param.name; });

TEST_F(UIWidgetCssTest, EmptyShorthandChangesNothing)
{
    UIWidget widget;
    widget.applyFlexShorthand("3 2 40px");
    // Blanks hold no words, so the values set just before must survive rather than fall back to
    // defaults.
    widget.applyFlexShorthand("   ");
    const FlexStyle style = widget.getFlexStyle();
    EXPECT_FLOAT_EQ(style.flexGrow, 3);
    EXPECT_FLOAT_EQ(style.flexShrink, 2);
    EXPECT_EQ(describe(style.flexBasis), "px 40");
}

// The setters of several sides set each side as its own setter does, so a
// side's automatic margin ends too.
TEST_F(UIWidgetCssTest, MarginsAndPaddingsOfAllSidesOrOneAxis)
{
    // All four sides start automatic, so each "a" still printed marks a side that no setter has
    // reached yet.
    const auto widget = styled("  margin: auto\n");
    widget->setMarginVertical(4);
    EXPECT_EQ(margins(*widget), "4 0a 4 0a");
    widget->setMarginHorizontal(7);
    EXPECT_EQ(margins(*widget), "4 7 4 7");
    widget->setMargin(3);
    EXPECT_EQ(margins(*widget), "3 3 3 3");

    widget->setPadding(2);
    EXPECT_EQ(paddings(*widget), "2 2 2 2");
    // Only the left and right sides change; top and bottom keep the 2 from the call before.
    widget->setPaddingHorizontal(5);
    EXPECT_EQ(paddings(*widget), "2 5 2 5");
    widget->setPaddingVertical(1);
    EXPECT_EQ(paddings(*widget), "1 5 1 5");
}

// Without an HTML node a size only sets the rectangle and its record.
TEST_F(UIWidgetCssTest, SizesOutsideDocumentsSetTheRectangleAndRecord)
{
    const auto widget = styled("  padding: 8\n  width: 100px\n  height: 2em\n");
    // The padding of 8 is not added to the width, which stays 100 and does not grow to 116. The 2
    // of "2em" is taken as it stands, with no font size applied, though the record keeps the unit
    // Em.
    EXPECT_EQ(widget->getSize(), Size(100, 2));
    EXPECT_EQ(widget->getCssWidth().unit, SizeUnit::Px);
    EXPECT_EQ(widget->getCssWidth().value, 100);
    EXPECT_EQ(widget->getCssWidth().computed, 100);
    EXPECT_EQ(widget->getCssHeight().unit, SizeUnit::Em);
    // The same keys with the padding last, to show that the order of sizes and paddings does not
    // matter.
    EXPECT_EQ(styled("  width: 100px\n  height: 2em\n  padding: 8\n")->getSize(), Size(100, 2))
        << "paddings after the sizes leave them too";

    const auto inlineWidget = styled("  width: auto\n");
    EXPECT_EQ(inlineWidget->getCssWidth().unit, SizeUnit::FitContent) << "auto on an inline box follows its content";
    // The display key comes first, so the widget is already a block when its width is applied.
    const auto block = styled("  display: block\n  width: auto\n");
    EXPECT_EQ(block->getCssWidth().unit, SizeUnit::Auto);
    EXPECT_FALSE(block->getCssWidth().dirty) << "no parent to fill yet";
}

}
