#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/tempdir.h"
#include "events/eventdispatcher.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/gltest.h"
#include "graphics/graphics.h"
#include "graphics/pngfixtures.h"
#include "graphics/shadermanager.h"
#include "graphics/texturemanager.h"
#include "resources/resourcemanager.h"
#include "stdext/base64.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"
#include "uidrawtest.h"

namespace {

using Pixel = std::function<GLTest::Rgba(int x, int y)>;

// An opaque PNG whose pixels a function gives.
std::string png(int width, int height, const Pixel& pixel)
{
    std::vector<uint8_t> rgba;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (const int channel : pixel(x, y))
                rgba.push_back(static_cast<uint8_t>(channel));
        }
    }
    return pngfixtures::PngWriter(width, height).imageData(width, height, rgba).end();
}

const GLTest::Rgba Black{0, 0, 0, 255};
const GLTest::Rgba White{255, 255, 255, 255};
const GLTest::Rgba Red{255, 0, 0, 255};
const GLTest::Rgba Green{0, 255, 0, 255};
const GLTest::Rgba Blue{0, 0, 255, 255};
const GLTest::Rgba Yellow{255, 255, 0, 255};

// 12 × 12: blue corners, green edges (4 pixels wide), a white centre.
std::string ninePatchPng()
{
    return png(12, 12, [](int x, int y) {
        const bool edgeX = x < 4 || x >= 8;
        const bool edgeY = y < 4 || y >= 8;
        return edgeX && edgeY ? Blue : edgeX || edgeY ? Green : White;
    });
}

// 100 × 50 in four bands of 25 columns: green, red, blue, green.
std::string bandsPng()
{
    return png(100, 50, [](int x, int) {
        if (x < 25 || x >= 75)
            return Green;
        return x < 50 ? Red : Blue;
    });
}

UIWidgetPtr widget(const UIWidgetPtr& parent, const Rect& rect, const Color& background = Color::alpha)
{
    auto child = std::make_shared<UIWidget>();
    parent->addChild(child);
    child->setRect(rect);
    child->setBackgroundColor(background);
    return child;
}

// Widgets drawn by g_ui into the user interface pool, composed on the
// window and read back; the pictures come from a folder of the test's own.
class UIWidgetDrawTest : public UIDrawTest
{
protected:
    void SetUp() override
    {
        UIDrawTest::SetUp();
        if (IsSkipped())
            return;
        g_resources.init("ui_tests");
        ASSERT_TRUE(g_resources.addSearchPath(m_dir.path().string()));
        writeFile(m_dir.path() / "ninepatch.png", ninePatchPng());
        writeFile(m_dir.path() / "icon.png", pngfixtures::solidPng(6, 255, 255, 0));
    }
    void TearDown() override
    {
        if (!hasWindow())
            return;
        g_ui.setDebugBoxesDrawing(false);
        UIDrawTest::TearDown();
        g_textures.clearCache();
        g_resources.terminate();
    }

    struct Expected
    {
        int x, y;
        Rgba rgba;
    };
    void expectPixels(const std::vector<Expected>& expected, int tolerance = 3) const
    {
        for (const Expected& e : expected)
            EXPECT_TRUE(rgbaNear(pixel(e.x, e.y), e.rgba, tolerance)) << "at " << e.x << ", " << e.y;
    }

    TempDir m_dir;
};

TEST_F(UIWidgetDrawTest, BackgroundsAndBordersCoverTheirRectangles)
{
    // Borders 1, 2, 3, 4 (top, right, bottom, left), each in its colour, over red.
    const UIWidgetPtr framed = widget(root(), Rect(10, 10, 40, 30), Color::red);
    framed->setBorderWidthTop(1);
    framed->setBorderWidthRight(2);
    framed->setBorderWidthBottom(3);
    framed->setBorderWidthLeft(4);
    framed->setBorderColorTop(Color::blue);
    framed->setBorderColorRight(Color::green);
    framed->setBorderColorBottom(Color::yellow);
    framed->setBorderColorLeft(Color::white);
    // A background rectangle (0, 0, 9, 9) whose top moved 5 pixels down.
    const UIWidgetPtr partial = widget(root(), Rect(60, 10, 30, 30), Color::green);
    partial->setBackgroundRect(Rect(0, 0, 10, 10));
    partial->setBackgroundOffsetY(5);
    // Default colours draw nothing at all.
    widget(root(), Rect(100, 10, 20, 20));
    drawFrame();

    expectPixels({
        {30, 25, Red},
        {30, 10, Blue}, {30, 11, Red},
        {48, 25, Green}, {49, 25, Green}, {47, 25, Red},
        {30, 37, Yellow}, {30, 39, Yellow}, {30, 36, Red},
        {10, 25, White}, {13, 25, White}, {14, 25, Red},
        // The left edge is drawn last and covers the corners.
        {10, 10, White}, {10, 39, White},
        {62, 12, Black}, {62, 15, Green}, {69, 19, Green}, {62, 20, Black}, {70, 17, Black},
        {110, 20, Black},
    });
}

TEST_F(UIWidgetDrawTest, ImagesDrawAsNinePatchesAndFixedRatioCrops)
{
    const UIWidgetPtr frame = widget(root(), Rect(10, 60, 40, 20));
    frame->setImageSource("/ninepatch.png");
    frame->setImageBorder(4);
    // Narrower than both borders: no centre and no top or bottom edge.
    const UIWidgetPtr narrow = widget(root(), Rect(60, 60, 8, 20));
    narrow->setImageSource("/ninepatch.png");
    narrow->setImageBorder(4);
    // The centred crop of a 2:1 image in a square: only its middle bands.
    const UIWidgetPtr cropped = widget(root(), Rect(80, 60, 50, 50));
    cropped->setImageSource(stdext::base64_encode(bandsPng()), true);
    cropped->setImageFixedRatio(true);
    // The same image stretched shows its outer bands.
    const UIWidgetPtr stretched = widget(root(), Rect(140, 60, 50, 50));
    stretched->setImageSource(stdext::base64_encode(bandsPng()), true);
    // Zero borders: the whole picture tiled, every 12 pixels, not stretched.
    const UIWidgetPtr tiled = widget(root(), Rect(200, 60, 30, 20));
    tiled->setImageSource("/ninepatch.png");
    tiled->setImageBorder(0);
    drawFrame();

    expectPixels({
        {11, 61, Blue}, {48, 61, Blue}, {11, 78, Blue}, {48, 78, Blue},
        {30, 61, Green}, {30, 78, Green}, {11, 70, Green}, {48, 70, Green},
        {30, 70, White}, {15, 65, White}, {44, 74, White},
        {61, 61, Blue}, {66, 78, Blue}, {61, 70, Green}, {66, 70, Green},
        {82, 85, Red}, {103, 85, Red}, {106, 85, Blue}, {128, 85, Blue},
        {142, 85, Green}, {188, 85, Green},
        {201, 61, Blue}, {205, 61, Green}, {213, 61, Blue}, {217, 61, Green}, {225, 61, Blue},
    });
}

TEST_F(UIWidgetDrawTest, ImagesStayRightFromTheAtlasAndFollowTheirSetters)
{
    writeFile(m_dir.path() / "bands.png", bandsPng());
    const UIWidgetPtr image = widget(root(), Rect(10, 60, 50, 20));
    image->setImageSource("/bands.png");
    drawFrame();
    // The first replay put the texture in the atlas; now it is drawn from there.
    drawFrame();
    expectPixels({{11, 70, Green}, {28, 70, Red}, {41, 70, Blue}, {58, 70, Green}});

    // Each setter rebuilds the coordinates it changes.
    image->setImageClip(Rect(25, 0, 25, 50));
    drawFrame();
    expectPixels({{11, 70, Red}, {58, 70, Red}});
    image->setImageRect(Rect(0, 0, 10, 20));
    drawFrame();
    expectPixels({{11, 70, Red}, {19, 70, Red}, {20, 70, Black}});
}

TEST_F(UIWidgetDrawTest, AnImageAnimatingByItselfKeepsItsOwnFrame)
{
    // Red for 50 ms, then green for a long time.
    writeFile(m_dir.path() / "blink.png", pngfixtures::solidFramesPng(4, {{255, 0, 0, 50}, {0, 255, 0, 60000}}));
    const UIWidgetPtr own = widget(root(), Rect(10, 60, 20, 20));
    own->setImageIndividualAnimation(true);
    own->setImageSource("/blink.png");
    drawFrame();
    expectPixels({{20, 70, Red}});
    passTime(60);
    drawFrame();
    expectPixels({{20, 70, Green}});
    // A new source starts the widget's own clock again.
    own->setImageSource("/blink.png");
    drawFrame();
    expectPixels({{20, 70, Red}});
}

TEST_F(UIWidgetDrawTest, ANewImageGivesANullWidgetItsSizeAndAutoResizeFollowsIt)
{
    const auto child = std::make_shared<UIWidget>();
    root()->addChild(child);
    child->setImageSource("/icon.png");
    EXPECT_EQ(child->getSize(), Size(6, 6));
    EXPECT_EQ(child->getImageTextureWidth(), 6);
    child->setImageSource("/ninepatch.png");
    EXPECT_EQ(child->getSize(), Size(6, 6)) << "a widget with a size keeps it";
    child->setImageAutoResize(true);
    child->setImageSource("/ninepatch.png");
    EXPECT_EQ(child->getSize(), Size(12, 12));
    child->setImageSource("");
    EXPECT_EQ(child->getImageTextureWidth(), 0);
    EXPECT_EQ(child->getImageSource(), "");
}

TEST_F(UIWidgetDrawTest, IconsAreCentredUnlessPlaced)
{
    // 6 × 6 in 30 × 30 at (110, 10): centred at 122..127, 22..27.
    const UIWidgetPtr centred = widget(root(), Rect(110, 10, 30, 30), Color::blue);
    centred->setIcon("/icon.png");
    const UIWidgetPtr placed = widget(root(), Rect(150, 10, 30, 30), Color::blue);
    placed->setIcon("/icon.png");
    placed->setIconRect(Rect(2, 3, 4, 4));
    placed->setIconOffset(Point(1, 1));
    drawFrame();

    expectPixels({
        {122, 22, Yellow}, {127, 27, Yellow}, {121, 22, Blue}, {128, 27, Blue}, {122, 21, Blue},
        {153, 14, Yellow}, {156, 17, Yellow}, {152, 14, Blue}, {157, 17, Blue},
    });
    EXPECT_EQ(centred->getIconClip(), Rect(0, 0, 6, 6));
}

TEST_F(UIWidgetDrawTest, ChildrenDrawInOrderAndClippingParentsCutThem)
{
    // The later child covers the earlier one.
    widget(root(), Rect(10, 100, 20, 20), Color::red);
    widget(root(), Rect(20, 110, 20, 20), Color::green);
    // A clipping parent shows its child inside its padding rectangle only.
    const UIWidgetPtr clipping = widget(root(), Rect(60, 100, 30, 30), Color::blue);
    clipping->setClipping(true);
    clipping->setPaddingTop(5);
    widget(clipping, Rect(70, 95, 40, 20), Color::red);
    // One that does not clip lets its child out (placed after the parent's
    // geometry change, which binds the children no layout places).
    const UIWidgetPtr open = widget(root(), Rect(120, 100, 30, 30), Color::blue);
    g_dispatcher.poll();
    widget(open, Rect(130, 110, 40, 10), Color::red);
    // A parent whose paddings leave no area shows no child at all.
    const UIWidgetPtr closed = widget(root(), Rect(180, 100, 30, 30), Color::blue);
    closed->setClipping(true);
    closed->setPaddingTop(30);
    widget(closed, Rect(185, 105, 10, 10), Color::red);
    // A hidden child is not drawn.
    widget(root(), Rect(220, 100, 10, 10), Color::red)->setVisible(false);
    drawFrame();

    expectPixels({
        {15, 105, Red}, {25, 115, Green}, {35, 125, Green},
        {75, 101, Blue}, {75, 105, Red}, {89, 110, Red}, {95, 110, Black},
        {140, 115, Red}, {160, 115, Red},
        {190, 110, Blue},
        {225, 105, Black},
    });
}

TEST_F(UIWidgetDrawTest, ALayerInALaterDrawOrderCoversLaterSiblings)
{
    const UIWidgetPtr raised = widget(root(), Rect(10, 100, 20, 20), Color::red);
    raised->setDrawOrder(Fw::BackgroundLayer, 1);
    widget(root(), Rect(20, 100, 20, 20), Color::green);
    drawFrame();

    expectPixels({{15, 110, Red}, {25, 110, Red}, {35, 110, Green}});
}

TEST_F(UIWidgetDrawTest, AShaderFoundAtTheNextTurnDrawsItsWidgetOnly)
{
    g_shaders.createFragmentShaderFromCode("allgreen", "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }");
    const UIWidgetPtr shaded = widget(root(), Rect(10, 100, 20, 20), Color::red);
    shaded->setShader("allgreen");
    const UIWidgetPtr unknown = widget(root(), Rect(40, 100, 20, 20), Color::red);
    unknown->setShader("no such shader");
    EXPECT_FALSE(shaded->hasShader());
    drawFrame();

    EXPECT_TRUE(shaded->hasShader());
    EXPECT_FALSE(unknown->hasShader());
    expectPixels({{20, 110, Green}, {50, 110, Red}});
    g_shaders.clear();
}

TEST_F(UIWidgetDrawTest, TheSmallestOpacityOnThePathHolds)
{
    const UIWidgetPtr faint = widget(root(), Rect(10, 140, 20, 20));
    faint->setOpacity(0.3f);
    widget(faint, Rect(10, 140, 20, 20), Color::white)->setOpacity(0.5f);
    widget(root(), Rect(40, 140, 20, 20), Color::white)->setOpacity(0.3f);
    widget(root(), Rect(70, 140, 20, 20), Color::white)->setOpacity(0.5f);
    // Fully transparent: skipped.
    widget(root(), Rect(100, 140, 20, 20), Color::white)->setOpacity(0.0f);
    drawFrame();

    const Rgba nested = pixel(20, 150);
    EXPECT_TRUE(rgbaNear(nested, pixel(50, 150)));
    EXPECT_GT(pixel(80, 150)[0], nested[0] + 20);
    EXPECT_GT(nested[0], 20);
    EXPECT_TRUE(rgbaNear(pixel(110, 150), Black));
}

TEST_F(UIWidgetDrawTest, ARotatedWidgetTurnsAboutItsCentreAndItsSiblingsDoNot)
{
    // 40 × 10 centred on (219, 194): a quarter turn stands it upright.
    const UIWidgetPtr turned = widget(root(), Rect(200, 190, 40, 10), Color::green);
    turned->setRotation(90.0f);
    widget(root(), Rect(250, 190, 40, 10), Color::red);
    drawFrame();

    expectPixels({
        {219, 178, Green}, {219, 210, Green}, {219, 194, Green},
        {203, 194, Black}, {236, 194, Black},
        {253, 194, Red}, {286, 194, Red}, {270, 185, Black},
    });
}

TEST_F(UIWidgetDrawTest, DebugBoxesOutlineChildrenAndTheFocusedOneInYellow)
{
    const UIWidgetPtr focused = widget(root(), Rect(10, 170, 20, 20));
    const UIWidgetPtr other = widget(root(), Rect(40, 170, 20, 20));
    root()->focusChild(focused, Fw::ActiveFocusReason);
    ASSERT_TRUE(focused->isFocused());
    g_ui.setDebugBoxesDrawing(true);
    drawFrame();

    expectPixels({
        {10, 180, Yellow}, {29, 180, Yellow}, {20, 170, Yellow}, {20, 180, Black},
        {40, 180, Green}, {59, 189, Green}, {50, 180, Black},
    });
}

} // namespace
