/*
 * Draws the synthetic set's effect and missile into a test window at chosen clock times and
 * compares single pixels with the colours each phase should show. The fixture puts the driven
 * clock at its start, and each test then moves it with `at`, which also runs due tasks, before
 * drawing. The foreground tests read pixels back from the window, while the map pool test inspects
 * the queued draw objects for order and opacity.
 */
#include "effecttest.h"
#include "worlddrawtest.h"

namespace {

const GLTest::Rgba Black{0, 0, 0, 255};
const GLTest::Rgba Yellow{250, 220, 40, 255};
const GLTest::Rgba Orange{250, 160, 20, 255};
const GLTest::Rgba White{240, 240, 240, 255};

// The synthetic set's effect and missile drawn into the window on a driven
// clock.
class EffectDrawBase : public WorldDrawBase
{
protected:
    void SetUp() override
    {
        WorldDrawBase::SetUp();
        at(0);
    }
    void TearDown() override
    {
        // Waiting tasks must run while the world they refer to still stands, so this comes before
        // the base fixture is torn down. It also puts the clock back to real time.
        EffectTest::runEveryTask();
        g_effectSources = {};
        WorldDrawBase::TearDown();
    }
    static void at(int64_t millis) { EffectTest::at(millis); }
};

using EffectDrawTest = WithDrawPools<EffectDrawBase, DrawPoolType::FOREGROUND>;

} // namespace

TEST_F(EffectDrawTest, AnEffectShowsThePhaseOfItsTimeAndNothingWhileHiddenOrWaiting)
{
    const auto effect = Effect::create(assetgen::SyntheticSet::Effect);
    effect->onAppear();
    EXPECT_EQ(effect->getDuration(), 200);
    const auto hidden = Effect::create(assetgen::SyntheticSet::Effect);
    hidden->onAppear();
    const auto hiding = AttachedEffect::create(assetgen::SyntheticSet::Effect, ThingCategoryEffect);
    hiding->setHideOwner(true);
    hidden->attachEffect(hiding);
    g_dispatcher.poll();

    // 50 ms falls in the first half of the 200 ms duration and 150 ms in the second, hence yellow
    // and then orange.
    at(50);
    drawFrames([&] {
        effect->draw(Point(20, 20), true, nullptr);
        hidden->draw(Point(80, 20), true, nullptr);
    });
    EXPECT_TRUE(rgbaNear(windowPixel(Point(36, 36)), Yellow));
    EXPECT_TRUE(rgbaNear(windowPixel(Point(96, 36)), Black));
    at(150);
    drawFrames([&] { effect->draw(Point(20, 20), true, nullptr); });
    EXPECT_TRUE(rgbaNear(windowPixel(Point(36, 36)), Orange));

    // Optimised, a second one of the same id joining the first after its
    // minimum of 100 ms waits for 200 / 1.5 ms of the first's time to pass.
    g_effectSources.optimisation = [] { return true; };
    auto tile = std::make_shared<Tile>(Position(100, 100, 7));
    at(1000);
    tile->addThing(Effect::create(assetgen::SyntheticSet::Effect), -1);
    at(1101);
    const auto second = Effect::create(assetgen::SyntheticSet::Effect);
    tile->addThing(second, -1);
    // The second effect joins 101 ms after the first: 200 / 1.5 is 133 whole ms, less 101 leaves
    // 32. It starts at 1133, so 1131 still shows black and 1134 the first phase.
    EXPECT_EQ(second->getStartDelay(), 32);
    at(1131);
    drawFrames([&] { second->draw(Point(20, 20), true, nullptr); });
    EXPECT_TRUE(rgbaNear(windowPixel(Point(36, 36)), Black));
    at(1134);
    drawFrames([&] { second->draw(Point(20, 20), true, nullptr); });
    EXPECT_TRUE(rgbaNear(windowPixel(Point(36, 36)), Yellow));
}

TEST_F(EffectDrawTest, AMissileIsDrawnAlongItsPathByTheTimeFlown)
{
    // Two tiles east: 64 pixels in sqrt(2) x 2 x 75 ms.
    const auto missile = Missile::create(assetgen::SyntheticSet::Missile);
    missile->setPath(Position(100, 100, 7), Position(102, 100, 7));
    // The flight lasts about 212 ms, so the clock stands at 106 ms, just under half. That gives 31
    // whole pixels rather than 32, and the sprite covers x 51 to 82.
    at(static_cast<int64_t>(missile->getDuration() / 2));
    drawFrames([&] { missile->draw(Point(20, 20), true, nullptr); });
    EXPECT_TRUE(rgbaNear(windowPixel(Point(20 + 31 + 16, 36)), White));
    EXPECT_TRUE(rgbaNear(windowPixel(Point(20 + 8, 36)), Black));
    EXPECT_TRUE(rgbaNear(windowPixel(Point(20 + 32 + 40, 36)), Black));
}

using MapPoolDrawTest = WithDrawPools<EffectDrawBase, DrawPoolType::MAP>;

TEST_F(MapPoolDrawTest, InTheMapPoolMissilesDrawFourthAndBothTakeTheClientOpacities)
{
    g_effectSources.effectAlpha = [] { return 0.5f; };
    g_effectSources.missileAlpha = [] { return 0.25f; };
    const auto effect = Effect::create(assetgen::SyntheticSet::Effect);
    effect->onAppear();
    const auto missile = Missile::create(assetgen::SyntheticSet::Missile);
    missile->setPath(Position(100, 100, 7), Position(102, 100, 7));
    for (int frame = 0; frame < 2; ++frame) {
        g_drawPool.preDraw(DrawPoolType::MAP, [&] {
            DrawPool* pool = g_drawPool.getCurrentPool();
            effect->draw(Point(0, 0), true, nullptr);
            missile->draw(Point(0, 0), true, nullptr);
            EXPECT_EQ(pool->getDrawOrder(), 0);
            // This return leaves only the lambda; the pool is still drawn, and the queued objects
            // are examined in the second frame.
            if (frame == 0)
                return;
            ASSERT_EQ(pool->getObjects(0).size(), 1u);
            EXPECT_FLOAT_EQ(pool->getObjects(0).back().state.opacity, 0.5f);
            // Draw orders count from 0, so order 3 is the fourth. The missile leaves the pool's
            // current order at 0.
            ASSERT_EQ(pool->getObjects(3).size(), 1u);
            EXPECT_FLOAT_EQ(pool->getObjects(3).back().state.opacity, 0.25f);
            // The once-only opacity is spent.
            EXPECT_FLOAT_EQ(pool->getOpacity(), 1.0f);
        });
        g_drawPool.draw();
    }
}
