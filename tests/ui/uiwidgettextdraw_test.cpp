#include <gtest/gtest.h>

#include <memory>

#include "common/tempdir.h"
#include "graphics/fontfixtures.h"
#include "graphics/fontmanager.h"
#include "graphics/texturemanager.h"
#include "resources/resourcemanager.h"
#include "ui/layouthandler.h"
#include "ui/uidrawtest.h"

// Widget text drawn by g_ui into the user interface pool and read back,
// in the cells font: glyphs are solid white boxes, 'a' 2 wide, 'b' 3, 'c'
// 4, one pixel of spacing after each, 10 high.

namespace {

using HandlerLabel = LayoutHandler<UIWidget>;

class UIWidgetTextDrawTest : public UIDrawTest
{
protected:
    void SetUp() override
    {
        UIDrawTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        fontfixtures::writeFonts(m_dir.path());
        g_resources.init("ui_tests");
        ASSERT_TRUE(g_resources.addSearchPath(m_dir.path().string()));
        ASSERT_TRUE(g_fonts.importFont("/cells"));
    }
    void TearDown() override
    {
        if (!hasWindow())
            return;
        UIDrawTest::TearDown();
        g_fonts.clearFonts();
        g_textures.clearCache();
        g_resources.terminate();
    }

    std::shared_ptr<UIWidget> label(const Rect& rect)
    {
        auto widget = addWidget<UIWidget>();
        widget->setRect(rect);
        widget->setFont("cells");
        widget->setTextAlign(Fw::AlignTopLeft);
        return widget;
    }

    // A label at (20, 20) that fits its clickable text, laid out once at a
    // larger size so that the drawing resizes it, which runs its layout and
    // the layout's handler in the middle of the drawing; it holds a child,
    // so it has a layout of its own.
    std::shared_ptr<HandlerLabel> handlerLabel(Fw::AlignmentFlag align = Fw::AlignTopLeft)
    {
        auto widget = addWidget<HandlerLabel>();
        widget->setFont("cells");
        widget->setTextAlign(align);
        widget->setEventListener(Fw::EventTextClick);
        widget->setTextAutoResize(true);
        widget->setText("[text-event]abc[/text-event]");
        widget->addChild(std::make_shared<UIWidget>());
        widget->setRect(Rect(20, 20, 100, 40));
        g_dispatcher.poll();
        return widget;
    }

    TempDir m_dir{"kvn-text-draw"};
};

const GLTest::Rgba White{255, 255, 255, 255};
const GLTest::Rgba Red{255, 0, 0, 255};
const GLTest::Rgba Black{0, 0, 0, 255};

TEST_F(UIWidgetTextDrawTest, ColourRunsScaleAndAnInvisibleColourShowAsTheyShould)
{
    label(Rect(20, 20, 60, 20))->setColoredText("a{b, red}c");

    const auto transparent = label(Rect(20, 50, 60, 20));
    transparent->setColor(Color::alpha);
    transparent->setText("abc");

    const auto half = label(Rect(100, 20, 60, 40));
    half->setFontScale(0.5f);
    half->setText("c");

    drawFrame();
    // a at 20-21, b at 23-25, c at 27-30; rows 20 to 29.
    const struct
    {
        int x, y;
        GLTest::Rgba rgba;
        const char* what;
    } probes[] = {
        {20, 20, White, "a"},  {21, 29, White, "a"},          {22, 25, Black, "spacing"}, {23, 25, Red, "b"},
        {25, 29, Red, "b"},    {26, 25, Black, "spacing"},    {27, 20, White, "c"},      {30, 29, White, "c"},
        {31, 25, Black, "after"}, {20, 30, Black, "below"},   {22, 55, Black, "no colour, no text"},
        {100, 20, White, "half c"}, {101, 24, White, "half c"}, {100, 26, Black, "below half c"},
        {103, 22, Black, "right of half c"},
    };
    for (const auto& p : probes)
        EXPECT_TRUE(rgbaNear(pixel(p.x, p.y), p.rgba)) << p.what << " at " << p.x << ", " << p.y;
}

TEST_F(UIWidgetTextDrawTest, AHandlerThatDestroysALaterSiblingWhileDrawnLeavesItUndrawn)
{
    const auto first = handlerLabel();
    const auto second = addWidget<UIWidget>();
    second->setRect(Rect(100, 100, 20, 20));
    second->setBackgroundColor(Color(255, 0, 0, 255));
    const auto third = addWidget<UIWidget>();
    third->setRect(Rect(140, 100, 20, 20));
    third->setBackgroundColor(Color(255, 0, 0, 255));
    first->onLayout = [second, third] {
        second->destroy();
        third->destroy();
    };

    drawFrame();
    EXPECT_TRUE(second->isDestroyed());
    EXPECT_EQ(pixel(20, 20), White);
    EXPECT_EQ(pixel(110, 110), Black);
    drawFrame();
    EXPECT_EQ(pixel(110, 110), Black);
    EXPECT_EQ(pixel(150, 110), Black);
}

// Right-aligned, a glyph placed against the longer text's width would miss
// the clickable area of what is drawn.
TEST_F(UIWidgetTextDrawTest, AHandlerThatShortensTheTextWhileItIsPlacedLeavesTheShortTextClickable)
{
    const auto widget = handlerLabel(Fw::AlignTopRight);
    widget->onLayout = [widget] { widget->setText("[text-event]a[/text-event]"); };

    drawFrame();
    EXPECT_EQ(widget->getText(), "a");
    EXPECT_EQ(widget->getTextByPos(Point(20, 25)), "a");
    EXPECT_EQ(widget->getTextByPos(Point(21, 29)), "a");
    drawFrame();
    EXPECT_EQ(pixel(20, 20), White);
    EXPECT_EQ(pixel(21, 29), White);
    EXPECT_EQ(pixel(22, 25), Black);
}

} // namespace
