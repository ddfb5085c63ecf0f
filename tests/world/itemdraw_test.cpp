#include "graphics/gltest.h"

#include "common/assetgen.h"
#include "common/tempdir.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/graphics.h"
#include "things/spritemanager.h"
#include "worldtest.h"

namespace {

// Items of the synthetic set drawn through the interface pool into the window.
class ItemDrawBase : public GLTest
{
protected:
    void SetUp() override
    {
        g_resources.init("world_tests");
        ASSERT_TRUE(g_resources.addSearchPath(m_dir.path().string()));
        assetgen::SyntheticSet::useVersion();
        g_things.init();
        assetgen::writeSyntheticSet(m_dir.path().string());
        ASSERT_TRUE(g_things.loadDat("things"));
        ASSERT_TRUE(g_sprites.loadSpr("things"));
        initDispatcherOnce();
        m_window = g_graphics.getViewportSize();
        g_drawPool.get(DrawPoolType::FOREGROUND)->setFrameBufferSize(m_window);
    }
    void TearDown() override
    {
        g_dispatcher.poll();
        g_sprites.unload();
        g_things.terminate();
        g_gameFeatures.setClientVersion(0);
        g_resources.terminate();
    }
    // The first frame builds the textures; GL takes them at their first draw.
    void drawFrames(const std::function<void()>& draw)
    {
        for (int frame = 0; frame < 2; ++frame) {
            g_drawPool.preDraw(DrawPoolType::FOREGROUND, [&] {
                g_drawPool.addFilledRect(Rect(0, 0, m_window.width(), m_window.height()), Color(0, 0, 0));
                draw();
            }, Rect(0, 0, m_window.width(), m_window.height()), Rect(), Color::alpha);
            g_drawPool.draw();
        }
    }

    TempDir m_dir;
    Size m_window;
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
