#include "worlddrawtest.h"

namespace {

using ItemDrawTest = WithDrawPools<WorldDrawBase, DrawPoolType::FOREGROUND>;

} // namespace

TEST_F(ItemDrawTest, AttachedEffectsDrawOverTheItemOrHideIt)
{
    const auto plain = Item::create(assetgen::SyntheticSet::Item);
    const auto covered = Item::create(assetgen::SyntheticSet::Item);
    const auto hidden = Item::create(assetgen::SyntheticSet::Item);
    const auto over = AttachedEffect::create(assetgen::SyntheticSet::Effect, ThingCategoryEffect);
    over->setOnTop(true);
    covered->attachEffect(over);
    const auto hiding = AttachedEffect::create(assetgen::SyntheticSet::Effect, ThingCategoryEffect);
    hiding->setHideOwner(true);
    hidden->attachEffect(hiding);

    drawFrames([&] {
        plain->draw(Point(20, 20), true, nullptr);
        covered->draw(Point(80, 20), true, nullptr);
        hidden->draw(Point(140, 20), true, nullptr);
    });
    EXPECT_TRUE(rgbaNear(windowPixel(Point(30, 30)), {220, 30, 30, 255}));
    // The effect's first phase is yellow, drawn after the red body.
    const auto effectColour = windowPixel(Point(90, 30));
    EXPECT_FALSE(rgbaNear(effectColour, {220, 30, 30, 255}));
    EXPECT_FALSE(rgbaNear(effectColour, {0, 0, 0, 255}));
    EXPECT_TRUE(rgbaNear(windowPixel(Point(150, 30)), {0, 0, 0, 255}));

    hidden->detachEffect(hiding);
    drawFrames([&] { hidden->draw(Point(140, 20), true, nullptr); });
    EXPECT_TRUE(rgbaNear(windowPixel(Point(150, 30)), {220, 30, 30, 255}));
}

// The mark pass paints every visible texel in the blinking mark colour
// (here blue at its brightest, alpha 0.6) over the item, where a modulated
// draw would only darken the red body; what the sprite leaves clear stays.
TEST_F(ItemDrawTest, AMarkedItemIsPaintedOverInItsMarkColour)
{
    const auto item = Item::create(assetgen::SyntheticSet::Item);
    item->setMarkColor(Color::blue);
    g_clock.setMicros(5'000'000);
    drawFrames([&] { item->draw(Point(20, 20), true, nullptr); });
    g_clock.update();
    // (220, 30, 30) × 0.4 + (0, 0, 255) × 0.6.
    EXPECT_TRUE(rgbaNear(windowPixel(Point(30, 30)), {88, 12, 165, 255}));
    EXPECT_TRUE(rgbaNear(windowPixel(Point(19, 30)), {0, 0, 0, 255}));
}
