#include "graphics/coordsbuffer.h"
#include "graphics/gltest.h"
#include "world/tile.h"
#include "worlddrawtest.h"

namespace {

using TileDrawTest = WithDrawPools<WorldDrawBase, DrawPoolType::MAP>;

const GLTest::Rgba Green{40, 160, 60, 255};
const GLTest::Rgba Red{220, 30, 30, 255};
const GLTest::Rgba Blue{0, 0, 255, 255};
const GLTest::Rgba Black{0, 0, 0, 255};

TilePtr tileWith(const Position& position, std::initializer_list<uint16_t> ids)
{
    auto tile = std::make_shared<Tile>(position);
    for (const uint16_t id : ids)
        tile->addThing(Item::create(id), -1);
    return tile;
}

size_t objectCount(DrawPool& pool, size_t order) { return pool.getObjects(order).size(); }

} // namespace

TEST_F(TileDrawTest, GroundsDrawFirstOtherThingsThirdAndAFillColourReplacesThemAll)
{
    const auto tile = tileWith(Position(100, 100, 7), {assetgen::SyntheticSet::Ground, assetgen::SyntheticSet::Item});
    for (int frame = 0; frame < 2; ++frame) {
        g_drawPool.preDraw(DrawPoolType::MAP, [&] {
            DrawPool& pool = *g_drawPool.getCurrentPool();
            tile->draw(Point(32, 32), TileDrawThings);
            EXPECT_EQ(pool.getDrawOrder(), 0);
            EXPECT_EQ(tile->getLastDrawPoint(), Point(32, 32));
            if (frame == 0)
                return;
            EXPECT_GE(objectCount(pool, 0), 1u);
            EXPECT_EQ(objectCount(pool, 1), 0u);
            EXPECT_GE(objectCount(pool, 2), 1u);
            EXPECT_EQ(objectCount(pool, 3), 0u);
        });
        g_drawPool.draw();
    }

    tile->setFill(Color(0, 0, 255));
    g_drawPool.preDraw(DrawPoolType::MAP, [&] {
        DrawPool& pool = *g_drawPool.getCurrentPool();
        tile->draw(Point(64, 0), TileDrawThings);
        size_t total = 0;
        for (size_t order = 0; order < DrawPool::DrawOrders; ++order)
            total += objectCount(pool, order);
        ASSERT_EQ(total, 1u);
        const DrawObject& square = pool.getObjects(0).front();
        ASSERT_TRUE(square.coords);
        const VertexArray& vertices = square.coords->getVertexArray();
        ASSERT_EQ(vertices.size(), 12u);
        const float* v = vertices.data();
        EXPECT_EQ(Rect::fromEdges(int(v[0]), int(v[1]), int(v[2]) - 1, int(v[5]) - 1), Rect(64, 0, 32, 32));
        EXPECT_EQ(square.state.color, Color(0, 0, 255));
    });
    g_drawPool.draw();
}

TEST_F(TileDrawTest, ASceneDrawnTileByTileShowsItsColoursInPlace)
{
    g_drawPool.get(DrawPoolType::MAP)->setFrameBufferSize(m_window);
    const std::vector<std::pair<TilePtr, Point>> scene{
        {tileWith(Position(100, 100, 7), {assetgen::SyntheticSet::Ground}), Point(0, 0)},
        {tileWith(Position(101, 100, 7), {assetgen::SyntheticSet::Ground, assetgen::SyntheticSet::Item}), Point(32, 0)},
        {tileWith(Position(102, 100, 7), {assetgen::SyntheticSet::Ground}), Point(64, 0)},
    };
    scene[2].first->setFill(Color(0, 0, 255));
    const Rect screen(0, 0, m_window.width(), m_window.height());
    for (int frame = 0; frame < 2; ++frame) {
        g_drawPool.preDraw(DrawPoolType::MAP, [&] {
            for (const auto& [tile, point] : scene)
                tile->draw(point, TileDrawThings);
        }, screen, screen, Color::black);
        g_drawPool.draw();
    }
    EXPECT_TRUE(rgbaNear(windowPixel(Point(16, 16)), Green));
    EXPECT_TRUE(rgbaNear(windowPixel(Point(48, 16)), Red));
    EXPECT_TRUE(rgbaNear(windowPixel(Point(80, 16)), Blue));
    EXPECT_TRUE(rgbaNear(windowPixel(Point(112, 16)), Black));
}
