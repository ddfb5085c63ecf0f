/*
 * Checks the widgets that show a single effect or missile: what an id makes, changes or drops, and
 * where the picture lands. Unlike the creature widget, the missile widget keeps no direction while
 * it is empty, so the id has to come before the direction. The fixture only registers the two
 * classes, and each test adds the widgets it needs.
 */
#include <gtest/gtest.h>

#include <memory>

#include "viewdrawtest.h"
#include "view/uieffect.h"
#include "view/uimissile.h"
#include "world/effect.h"
#include "world/missile.h"

namespace {

class UIEffectMissileTest : public ViewDrawTest
{
protected:
    void SetUp() override
    {
        ViewDrawTest::SetUp();
        if (IsSkipped())
            return;
        g_lua.registerClass<UIEffect, UIWidget>();
        g_lua.registerClass<UIMissile, UIWidget>();
    }
};

// Whether anything but the black window shows in the rectangle.
bool drawnIn(const std::function<GLTest::Rgba(int, int)>& pixel, const Rect& rect)
{
    // Both edges are inclusive and every second pixel is read: a rectangle from 10 to 41 is
    // sampled at 10, 12 and so on up to 40. The reader is passed in because pixel belongs to the
    // fixture, out of reach of a free function.
    for (int y = rect.top(); y <= rect.bottom(); y += 2)
        for (int x = rect.left(); x <= rect.right(); x += 2)
            if (pixel(x, y) != GLTest::Rgba{0, 0, 0, 255})
                return true;
    return false;
}

} // namespace

TEST_F(UIEffectMissileTest, ADirectionBeforeTheMissileIsLostAndANewIdFacesSouth)
{
    if (IsSkipped())
        return;
    auto before = addWidget<UIMissile>();
    before->setStyleFromNode(makeStyle("UIMissile", {{"direction", "1"}, {"missile-id", "1"}}));
    EXPECT_EQ(before->getDirection(), Kvn::South);

    auto after = addWidget<UIMissile>();
    after->setStyleFromNode(makeStyle("UIMissile", {{"missile-id", "1"}, {"direction", "1"}}));
    EXPECT_EQ(after->getDirection(), Kvn::East);
    // The id is the one already shown, yet the direction is still reset, so a caller must set the
    // direction again after every id.
    after->setMissileId(1);
    EXPECT_EQ(after->getDirection(), Kvn::South) << "a new id turns it south again";

    auto empty = addWidget<UIMissile>();
    empty->setDirection(Kvn::East);
    EXPECT_EQ(empty->getDirection(), Kvn::InvalidDirection);
}

TEST_F(UIEffectMissileTest, IdZeroDropsTheThingAndAGivenEffectIsShownAsItIs)
{
    if (IsSkipped())
        return;
    auto widget = addWidget<UIEffect>();
    widget->setEffectId(1);
    // Holding the effect here keeps it alive, so a new object could not take its address and pass
    // for it below.
    const EffectPtr made = widget->getEffect();
    ASSERT_TRUE(made);
    widget->setEffectId(1);
    EXPECT_EQ(widget->getEffect(), made) << "the same effect takes the id";
    widget->setEffectId(0);
    EXPECT_FALSE(widget->getEffect());
    EXPECT_EQ(widget->getEffectId(), 0);
    EXPECT_FALSE(widget->hasShader());

    const EffectPtr given = Effect::create(1);
    widget->setEffect(given);
    EXPECT_EQ(widget->getEffect(), given);
}

TEST_F(UIEffectMissileTest, EffectsAndMissilesAreDrawnIntoThePaddingRectangle)
{
    if (IsSkipped())
        return;
    auto effect = addWidget<UIEffect>();
    effect->setRect(Rect(10, 10, 32, 32));
    effect->setEffectId(1);
    auto missile = addWidget<UIMissile>();
    missile->setRect(Rect(60, 10, 32, 32));
    missile->setMissileId(1);
    auto hidden = addWidget<UIMissile>();
    hidden->setRect(Rect(110, 10, 32, 32));
    // The id is valid, so an empty rectangle can only come from the visibility key.
    hidden->setStyleFromNode(makeStyle("UIMissile", {{"missile-id", "1"}, {"missile-visible", "false"}}));
    drawFrame();
    drawFrame();
    const auto at = [this](int x, int y) { return pixel(x, y); };
    EXPECT_TRUE(drawnIn(at, effect->getRect()));
    EXPECT_TRUE(drawnIn(at, missile->getRect()));
    EXPECT_FALSE(drawnIn(at, hidden->getRect()));
    // The strip covers rows 50 to 69, under the widgets, which end at row 41.
    EXPECT_FALSE(drawnIn(at, Rect(10, 50, 140, 20))) << "nothing outside the widgets";
}
