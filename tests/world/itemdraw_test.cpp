#include "things/thingdrawtest.h"
#include "worldtest.h"

namespace {

// Items of the synthetic set drawn through the interface pool into the
// window, with a dispatcher for the tasks attaching posts.
class ItemDrawBase : public ThingDrawBase
{
protected:
    void SetUp() override
    {
        ThingDrawBase::SetUp();
        initDispatcherOnce();
    }
    void TearDown() override
    {
        g_dispatcher.poll();
        ThingDrawBase::TearDown();
    }
    // The first frame builds the textures; GL takes them at their first draw.
    void drawFrames(const std::function<void()>& draw)
    {
        for (int frame = 0; frame < 2; ++frame) {
            drawFrame([&] {
                g_drawPool.addFilledRect(Rect(0, 0, m_window.width(), m_window.height()), Color(0, 0, 0));
                draw();
            });
        }
    }
};

using ItemDrawTest = WithDrawPools<ItemDrawBase, DrawPoolType::FOREGROUND>;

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
