/*
 * Draws tiles through the map pool and judges them in two ways: by the draw objects the pool holds
 * while a frame is recorded, and by the pixels that reach the window. A frame runs as preDraw,
 * whose callback lets the tile add its draws, followed by g_drawPool.draw(), which hands them
 * over, so pool contents are read inside the callback. Frames are repeated because textures are
 * built in the first one, and because a tile has to be drawn unchanged a few times before its
 * record takes over.
 */
#include <functional>
#include <string_view>

#include "graphics/coordsbuffer.h"
#include "graphics/gltest.h"
#include "graphics/recordedpool.h"
#include "things/thingtypemanager.h"
#include "world/item.h"
#include "world/tile.h"
#include "worlddrawtest.h"

namespace {

using TileDrawTest = WithDrawPools<WorldDrawBase, DrawPoolType::MAP>;

const GLTest::Rgba Green{40, 160, 60, 255};
const GLTest::Rgba Red{220, 30, 30, 255};
const GLTest::Rgba Blue{0, 0, 255, 255};
const GLTest::Rgba Black{0, 0, 0, 255};

// Items are created anew on every call, so two tiles made from the same ids share their thing
// types but no item.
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
    // The first frame builds the textures, so the object counts are taken from the second one
    // only.
    for (int frame = 0; frame < 2; ++frame) {
        g_drawPool.preDraw(DrawPoolType::MAP, [&] {
            DrawPool& pool = *g_drawPool.getCurrentPool();
            tile->draw(Point(32, 32), TileDrawThings);
            // The item goes to a higher order than the ground, so the tile has to set the order
            // back, or whatever is drawn after it would land in the wrong layer.
            EXPECT_EQ(pool.getDrawOrder(), 0);
            EXPECT_EQ(tile->getLastDrawPoint(), Point(32, 32));
            // Leaves the callback only; the frame is still handed over below.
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
        // Summed over every order, so that a ground or item still drawn beside the fill would
        // raise the total above 1.
        for (size_t order = 0; order < DrawPool::DrawOrders; ++order)
            total += objectCount(pool, order);
        ASSERT_EQ(total, 1u);
        const DrawObject& square = pool.getObjects(0).front();
        ASSERT_TRUE(square.coords);
        const VertexArray& vertices = square.coords->getVertexArray();
        // Two triangles of three vertices with two floats each; asserted before the raw reads up
        // to index 5.
        ASSERT_EQ(vertices.size(), 12u);
        const float* v = vertices.data();
        // The right edge v[2] and the bottom v[5] lie one past the last pixel, while fromEdges
        // takes inclusive edges: 96 - 1 = 95 and 32 - 1 = 31 give the 32 by 32 square at (64, 0).
        EXPECT_EQ(Rect::fromEdges(int(v[0]), int(v[1]), int(v[2]) - 1, int(v[5]) - 1), Rect(64, 0, 32, 32));
        EXPECT_EQ(square.state.color, Color(0, 0, 255));
    });
    g_drawPool.draw();
}

TEST_F(TileDrawTest, ASceneDrawnTileByTileShowsItsColoursInPlace)
{
    // With the frame buffer as large as the window, and the same rectangle as source and
    // destination below, a tile's draw point is also its window pixel.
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
    // Samples the middle of each 32 pixel square: x 16 is bare ground, 48 the item over its
    // ground, 80 the fill in place of the ground, and 112 lies right of the last tile, where the
    // clear colour shows.
    EXPECT_TRUE(rgbaNear(windowPixel(Point(16, 16)), Green));
    EXPECT_TRUE(rgbaNear(windowPixel(Point(48, 16)), Red));
    EXPECT_TRUE(rgbaNear(windowPixel(Point(80, 16)), Blue));
    EXPECT_TRUE(rgbaNear(windowPixel(Point(112, 16)), Black));
}

// A tile drawn as before adds again what its last draw added, without
// drawing its things; every change of what it draws shows in the frame
// after it as in the first frame of a tile made with that change.
TEST_F(TileDrawTest, EveryChangeOfWhatATileDrawsShowsInTheFrameAfterIt)
{
    g_drawPool.get(DrawPoolType::MAP)->setFrameBufferSize(Size(128, 96));
    const Position at(100, 100, 7);
    const auto makeTile = [&] {
        return tileWith(at, {assetgen::SyntheticSet::Ground, assetgen::SyntheticSet::Wall,
                             assetgen::SyntheticSet::Item});
    };
    // The unchecked cast holds because these tiles are given nothing but items. It looks up the
    // last thing at each call, so a change acts on the item of the tile it is handed.
    const auto item = [](Tile& tile) { return std::static_pointer_cast<Item>(tile.getThings().back()); };
    ThingType& itemType = *g_things.getThingType(assetgen::SyntheticSet::Item, ThingCategoryItem);
    const struct
    {
        const char* name;
        std::function<void(Tile&)> change;
        // Where the tile is drawn after the change; the frames before it use (32, 32) in every
        // case.
        Point point{32, 32};
    } cases[] = {
        {"nothing", [](Tile&) {}},
        {"an item's id", [&](Tile& tile) { item(tile)->setId(assetgen::SyntheticSet::Lamp); }},
        {"an item's colour", [&](Tile& tile) { item(tile)->setColor(Color(255, 255, 255, 128)); }},
        {"a mark", [&](Tile& tile) { item(tile)->setMarkColor(Color::red); }},
        {"an item no longer drawn", [&](Tile& tile) { item(tile)->setDrawable(false); }},
        {"an item added", [](Tile& tile) { tile.addThing(Item::create(assetgen::SyntheticSet::Lamp), -1); }},
        {"an item taken", [&](Tile& tile) { tile.removeThing(item(tile)); }},
        {"a fill", [](Tile& tile) { tile.setFill(Color(0, 0, 255)); }},
        {"its type's opacity", [&](Tile&) { itemType.setOpacity(0.5f); }},
        {"another point", [](Tile&) {}, Point(64, 0)},
    };
    // Read inside the recording, before its hand-over.
    const auto frameOf = [](const std::function<void()>& draw) {
        RecordedPool recorded;
        g_drawPool.preDraw(DrawPoolType::MAP, [&] {
            draw();
            recorded = recordedPool(*g_drawPool.getCurrentPool());
        });
        g_drawPool.draw();
        return recorded;
    };
    // Drawn in the first frames, so that every texture the changes draw is
    // built and placed in the atlas before.
    const auto warm = tileWith(Position(101, 100, 7), {assetgen::SyntheticSet::Lamp, assetgen::SyntheticSet::Item});
    warm->getThings().back()->setMarkColor(Color::red);
    for (const auto& c : cases) {
        const auto tile = makeTile();
        // A tile is recorded at its second unchanged draw and drawn by that record from the third,
        // so the record is in use before the change comes.
        for (int frame = 0; frame < 3; ++frame) {
            frameOf([&] {
                tile->draw(Point(32, 32), TileDrawThings);
                warm->draw(Point(0, 0), TileDrawThings);
            });
        }
        // Drawn without the warm tile, so that this recording holds the same single tile as the
        // two it is compared with.
        const RecordedPool last = frameOf([&] { tile->draw(Point(32, 32), TileDrawThings); });
        c.change(*tile);
        const RecordedPool changed = frameOf([&] { tile->draw(c.point, TileDrawThings); });
        // The twin gets the change before its first draw and has no record to draw by, which makes
        // its frame the measure for the changed tile.
        const auto twin = makeTile();
        c.change(*twin);
        const RecordedPool fresh = frameOf([&] { twin->draw(c.point, TileDrawThings); });
        EXPECT_EQ(changed, fresh) << c.name;
        // Equal frames would also come from a change that draws nothing different, so every case
        // but the first must differ from the frame before it. The string_view compares the
        // characters, where the bare pointers would compare addresses.
        if (std::string_view(c.name) != "nothing") {
            EXPECT_NE(changed, last) << c.name;
        }
        // The type is shared by all tiles, so a lowered opacity would carry over into the next
        // case.
        itemType.setOpacity(1.0f);
    }
}

// A tile drawn by its record uses its types' textures as its draws did: an
// idle release that counts from their last use leaves them.
TEST_F(TileDrawTest, ATileDrawnByItsRecordKeepsItsTexturesInUse)
{
    g_drawPool.get(DrawPoolType::MAP)->setFrameBufferSize(Size(64, 64));
    const auto tile = tileWith(Position(100, 100, 7), {assetgen::SyntheticSet::Ground});
    ThingType& ground = *g_things.getThingType(assetgen::SyntheticSet::Ground, ThingCategoryItem);
    constexpr int64_t IdleMillis = 30;
    for (int frame = 0; frame < 6; ++frame) {
        // Each frame passes 30 / 2 + 1 = 16 ms. One frame stays below the limit of 30, but two
        // without a renewed use make 32, so a texture would be released at the second frame drawn
        // by a record that did not count as use.
        passTime(IdleMillis / 2 + 1);
        g_drawPool.preDraw(DrawPoolType::MAP, [&] { tile->draw(Point(0, 0), TileDrawThings); });
        g_drawPool.draw();
        ground.releaseTexturesIfIdle(IdleMillis);
        EXPECT_TRUE(ground.hasTexture(0)) << "frame " << frame;
    }
}
