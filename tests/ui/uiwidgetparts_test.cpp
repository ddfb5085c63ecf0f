#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "stdext/color.h"
#include "ui/styletest.h"
#include "ui/uiwidget.h"

namespace {

using UIWidgetPartsTest = StyleTest;

// What a widget rarely sets (its icon, border, TrueType stroke and CSS
// values) is its own once set: another widget, new or old, still reads the
// defaults, and the first keeps its values when the other changes.
TEST_F(UIWidgetPartsTest, ValuesSetOnOneWidgetAreItsOwn)
{
    const struct
    {
        const char* key;
        bool (*isDefault)(const UIWidget&);
    } cases[] = {
        {"icon-color: red", [](const UIWidget& w) { return w.getIconColor() == Color::white; }},
        {"icon-offset: 3 4", [](const UIWidget& w) { return w.getIconOffset() == Point(0, 0); }},
        {"border-width: 2", [](const UIWidget& w) { return w.getBorderWidth(Fw::SideLeft) == 0; }},
        {"border-color: red", [](const UIWidget& w) { return w.getBorderColor(Fw::SideTop) == Color::black; }},
        {"display: block", [](const UIWidget& w) { return w.getDisplay() == DisplayType::Inline; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const auto before = std::make_shared<UIWidget>();
        const auto styled = std::make_shared<UIWidget>();
        ASSERT_TRUE(c.isDefault(*styled));
        styled->setStyleFromNode(style(std::string("Button\n  ") + c.key + "\n"));
        EXPECT_FALSE(c.isDefault(*styled));
        EXPECT_TRUE(c.isDefault(*before));
        EXPECT_TRUE(c.isDefault(*std::make_shared<UIWidget>()));
    }

    const auto stroked = std::make_shared<UIWidget>();
    stroked->setStroke(2, Color::red);
    EXPECT_EQ(stroked->getStrokeWidth(), 2);
    EXPECT_EQ(std::make_shared<UIWidget>()->getStrokeColor(), Color::black);
    stroked->setStyleFromNode(style("Label\n  icon-color: red\n"));
    EXPECT_EQ(stroked->getStrokeColor(), Color::red);
}

// A widget is small enough for the allocator's small blocks (requests up
// to 1,000 bytes with the shared pointer's count): what most widgets never
// set belongs in a part made by its first setter.
TEST_F(UIWidgetPartsTest, AWidgetFitsTheAllocatorsSmallBlocks)
{
    constexpr size_t SharedCountBytes = 16;
    EXPECT_LE(sizeof(UIWidget) + SharedCountBytes, 1000u);
}

} // namespace
