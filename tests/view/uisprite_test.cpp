/*
 * Draws a sprite widget over the two small sprites of ItemsDrawTest and reads the window back. It
 * checks the stretching, the colour and the visibility flag, and that the sprite id survives when
 * nothing is drawn.
 */
#include <gtest/gtest.h>

#include <memory>

#include "view/uisprite.h"
#include "viewdrawtest.h"

namespace {

class UISpriteTest : public ItemsDrawTest
{
protected:
    void SetUp() override
    {
        ItemsDrawTest::SetUp();
        if (!IsSkipped())
            g_lua.registerClass<UISprite, UIWidget>();
    }
};

} // namespace

TEST_F(UISpriteTest, ASpriteIsStretchedToThePaddingRectangleInItsColour)
{
    if (IsSkipped())
        return;
    auto widget = addWidget<UISprite>();
    widget->setRect(Rect(10, 10, 64, 64));
    widget->setSpriteId(2);
    ASSERT_TRUE(widget->hasSprite());
    widget->setSpriteColor(Color(255, 255, 255, 255));
    drawFrames();
    // The widget covers 10 to 73 on both axes. An unstretched 32-pixel sprite would end at 41, so
    // the point at 72 proves the scaling.
    for (const Point& p : {Point(11, 11), Point(40, 40), Point(72, 72)})
        EXPECT_EQ(pixel(p.x, p.y), (Rgba{0, 255, 0, 255})) << p.x << "," << p.y;
    EXPECT_EQ(pixel(75, 40), (Rgba{0, 0, 0, 255})) << "nothing beyond the 64 pixels";

    widget->setSpriteColor(Color(255, 255, 255, 0));
    drawFrames();
    EXPECT_EQ(pixel(40, 40), (Rgba{0, 0, 0, 255})) << "drawn in its colour: a clear one shows nothing";
}

TEST_F(UISpriteTest, ZeroEmptiesTheSpriteAndStyleKeysKeepIt)
{
    if (IsSkipped())
        return;
    auto widget = addWidget<UISprite>();
    widget->setSpriteId(1);
    EXPECT_EQ(widget->getSpriteId(), 1);
    widget->clearSprite();
    EXPECT_FALSE(widget->hasSprite());
    EXPECT_EQ(widget->getSpriteId(), 0);

    // Hiding leaves the id in place: the widget still has sprite 2 while its pixels stay black.
    widget->setStyleFromNode(makeStyle("UISprite", {{"sprite-id", "2"}, {"sprite-visible", "false"}}));
    EXPECT_TRUE(widget->hasSprite());
    EXPECT_EQ(widget->getSpriteId(), 2);
    widget->setRect(Rect(10, 10, 64, 64));
    drawFrames();
    EXPECT_EQ(pixel(40, 40), (Rgba{0, 0, 0, 255})) << "sprite-visible false draws no sprite";
}
