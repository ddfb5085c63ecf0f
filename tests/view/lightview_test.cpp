#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "events/eventdispatcher.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/gltest.h"
#include "graphics/graphics.h"
#include "graphics/texture.h"
#include "lightpoolreset.h"
#include "things/thingtype.h"
#include "view/lightview.h"

namespace {

constexpr int Tile = 32;
constexpr uint8_t White = 215;

Point centreOf(int column, int row)
{
    return Point(column * Tile + Tile / 2, row * Tile + Tile / 2);
}

// A light view of 5 x 2 tiles in the night: black ambient light, active.
class LightViewTest : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        if (IsSkipped())
            return;
        initSmallDrawPools();
        emptyPoolsBut(DrawPoolType::LIGHT);
        m_view = std::make_shared<LightView>(Size(-1, -1));
        g_mainDispatcher.poll();
        m_view->resize(Size(5, 2), Tile);
        m_view->setAmbientLight(Light{0, White});
    }
    void TearDown() override
    {
        if (IsSkipped())
            return;
        resetLightPool();
    }

    // One recording of the light pool: `add` adds sources and blockers
    // and the map is computed; the red channel of every cell, row-major.
    std::vector<int> lightMap(const std::function<void()>& add)
    {
        std::vector<int> red;
        g_drawPool.preDraw(DrawPoolType::LIGHT, [&] {
            m_view->resetSources();
            add();
            m_view->updateLightMap();
            const std::vector<uint8_t>& pixels = m_view->getBackBuffer();
            for (size_t at = 0; at + 4 <= pixels.size(); at += 4)
                red.push_back(pixels[at]);
        });
        return red;
    }

    void frame(const Rect& src, const std::function<void()>& add = [] {})
    {
        g_drawPool.preDraw(DrawPoolType::LIGHT, [&] {
            m_view->resetSources();
            add();
            m_view->draw(Rect(0, 0, 5 * Tile, 2 * Tile), src);
        });
    }

    // White under the view's light map, lit from the first cell.
    void recordLitWhite()
    {
        const Rect dest(0, 0, 5 * Tile, 2 * Tile);
        g_drawPool.preDraw(DrawPoolType::LIGHT, [&] {
            g_drawPool.addFilledRect(dest, Color::white);
            m_view->resetSources();
            m_view->addLightSource(centreOf(0, 0), Light{3, White}, 1.f);
            m_view->draw(dest, dest);
        });
    }
    // Light falling off from the first cell to none at the last.
    static void expectLitWhiteShown()
    {
        EXPECT_TRUE(rgbaNear(windowPixel(centreOf(0, 0)), {153, 153, 153, 255}));
        EXPECT_TRUE(rgbaNear(windowPixel(centreOf(1, 0)), {102, 102, 102, 255}));
        EXPECT_TRUE(rgbaNear(windowPixel(centreOf(4, 0)), {0, 0, 0, 255}));
    }

    LightViewPtr m_view;
};

TEST_F(LightViewTest, AmbientLightBelow250MakesTheViewActive)
{
    const struct
    {
        uint8_t intensity;
        bool active;
        size_t sources;
    } cases[] = {{255, false, 0}, {250, false, 0}, {249, true, 1}, {40, true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.intensity));
        m_view->setAmbientLight(Light{c.intensity, White});
        EXPECT_EQ(m_view->isActive(), c.active);
        size_t sources = 0;
        lightMap([&] {
            m_view->addLightSource(centreOf(0, 0), Light{3, White}, 1.f);
            sources = m_view->getSources().size();
        });
        EXPECT_EQ(sources, c.sources);
    }
    // Ambient light 249 of white fills every cell with it.
    m_view->setAmbientLight(Light{249, White});
    EXPECT_EQ(lightMap([] {}), std::vector<int>(10, 249));
}

TEST_F(LightViewTest, SourcesLightTilesWithinTheirReachAndTheBrightestWins)
{
    const struct
    {
        const char* name;
        std::function<void(LightView&)> add;
        std::vector<int> red;
    } cases[] = {
        // 0.6 at its own tile, 0.2 less per tile, nothing three tiles away.
        {"intensity 3", [](LightView& v) { v.addLightSource(centreOf(0, 0), Light{3, White}, 1.f); },
         {153, 102, 51, 0, 0, /**/ 102, 80, 38, 0, 0}},
        // 0.6 and 0.4 over tile 1: the larger, not their sum.
        {"two sources",
         [](LightView& v) {
             v.addLightSource(centreOf(0, 0), Light{3, White}, 1.f);
             v.addLightSource(centreOf(1, 0), Light{3, White}, 1.f);
         },
         {153, 153, 102, 51, 0, /**/ 102, 102, 80, 38, 0}},
        {"colours outside the palette",
         [](LightView& v) {
             v.addLightSource(centreOf(0, 0), Light{5, 0}, 1.f);
             v.addLightSource(centreOf(2, 0), Light{5, 216}, 1.f);
         },
         std::vector<int>(10, 0)},
        {"full light from intensity 5", [](LightView& v) { v.addLightSource(centreOf(4, 1), Light{7, White}, 1.f); },
         {146, 195, 242, 255, 255, /**/ 153, 204, 255, 255, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lightMap([&] { c.add(*m_view); }), c.red);
    }
}

TEST_F(LightViewTest, TwoEqualSourcesInARowLeaveTheBrighterOne)
{
    for (const auto& [first, second] : {std::pair<uint8_t, uint8_t>{2, 4}, {4, 2}}) {
        std::vector<LightSource> sources;
        lightMap([&] {
            m_view->addLightSource(centreOf(1, 1), Light{first, White}, 1.f);
            m_view->addLightSource(centreOf(1, 1), Light{second, White}, 1.f);
            // Another colour at the same point is a source of its own.
            m_view->addLightSource(centreOf(1, 1), Light{5, 180}, 1.f);
            sources = m_view->getSources();
        });
        ASSERT_EQ(sources.size(), 2u);
        EXPECT_EQ(sources[0].intensity, 4);
        EXPECT_EQ(sources[1].color, 180);
    }
}

TEST_F(LightViewTest, ABlockedCellIgnoresTheSourcesAddedBeforeIt)
{
    const std::vector<int> red = lightMap([&] {
        m_view->addLightSource(centreOf(0, 0), Light{3, White}, 1.f);
        m_view->blockLightAt(centreOf(1, 0));
        // Left of the map (column 0 by truncation) and past its width (row
        // 1, column 0 by spilling): both outside, so ignored.
        m_view->blockLightAt(Point(-5, 16));
        m_view->blockLightAt(Point(5 * Tile + 3, 16));
        m_view->blockLightAt(Point(16, 2 * Tile + 1));
        m_view->addLightSource(centreOf(4, 0), Light{2, White}, 1.f);
    });
    EXPECT_EQ(red, (std::vector<int>{153, 0, 51, 51, 102, /**/ 102, 80, 38, 29, 51}));
}

TEST_F(LightViewTest, TheMapIsRecomputedOnlyWhenTheLightStateChanges)
{
    const auto light = [&] { m_view->addLightSource(centreOf(2, 0), Light{3, White}, 1.f); };
    const Rect src(0, 0, 5 * Tile, 2 * Tile);
    const Rect moved(8, 0, 5 * Tile, 2 * Tile);
    frame(src, light);
    const uint64_t first = m_view->getLightMapUpdates();
    frame(src, light);
    EXPECT_EQ(m_view->getLightMapUpdates(), first);
    frame(moved, light);
    EXPECT_EQ(m_view->getLightMapUpdates(), first + 1);
    frame(moved, [&] { m_view->addLightSource(centreOf(3, 0), Light{3, White}, 1.f); });
    EXPECT_EQ(m_view->getLightMapUpdates(), first + 2);
    m_view->setAmbientLight(Light{40, White});
    frame(moved, [&] { m_view->addLightSource(centreOf(3, 0), Light{3, White}, 1.f); });
    EXPECT_EQ(m_view->getLightMapUpdates(), first + 3);
}

TEST_F(LightViewTest, NothingHappensBeforeTheFirstEffectiveResize)
{
    auto fresh = std::make_shared<LightView>(Size(-1, -1));
    g_mainDispatcher.poll();
    fresh->setAmbientLight(Light{0, White});
    g_drawPool.preDraw(DrawPoolType::LIGHT, [&] {
        fresh->resetSources();
        fresh->blockLightAt(Point(0, 0));
        fresh->draw(Rect(0, 0, 64, 64), Rect(0, 0, 64, 64));
    });
    g_drawPool.drawPool(DrawPoolType::LIGHT);
    EXPECT_EQ(fresh->getLightMapUpdates(), 0u);
    EXPECT_TRUE(fresh->getBackBuffer().empty());
    EXPECT_TRUE(g_drawPool.get(DrawPoolType::LIGHT)->getDrawObjects().empty());

    // The same size again changes nothing; a new one sets the pool's scale.
    m_view->resize(Size(5, 2), Tile);
    EXPECT_EQ(m_view->getBackBuffer().size(), 5u * 2 * 4);
    m_view->resize(Size(3, 3), 16);
    EXPECT_EQ(m_view->getMapSize(), Size(3, 3));
    EXPECT_EQ(m_view->getBackBuffer().size(), 3u * 3 * 4);
    EXPECT_FLOAT_EQ(g_drawPool.get(DrawPoolType::LIGHT)->getScaleFactor(), 0.5f);
}

TEST_F(LightViewTest, PoolEnabledStateIsTheLightPools)
{
    m_view->setPoolEnabled(false);
    EXPECT_FALSE(m_view->isPoolEnabled());
    EXPECT_FALSE(g_drawPool.get(DrawPoolType::LIGHT)->isEnabled());
    m_view->setPoolEnabled(true);
    EXPECT_TRUE(m_view->isPoolEnabled());
}

// At replay the light map is uploaded and multiplies what lies under it.
TEST_F(LightViewTest, TheLightMapMultipliesTheWindow)
{
    recordLitWhite();
    g_drawPool.draw();
    expectLitWhiteShown();
    ASSERT_TRUE(m_view->getTexture());
    EXPECT_EQ(m_view->getTexture()->getSize(), Size(5, 2));
}

// The main thread replays a frame while the logic thread may already have
// resized the view for the next: the frame's light map lies as recorded.
TEST_F(LightViewTest, AFrameRecordedBeforeAResizeIsReplayedWithItsOwnTileSize)
{
    recordLitWhite();
    m_view->resize(Size(5, 2), Tile / 2);
    g_drawPool.draw();
    expectLitWhiteShown();
}

} // namespace
