/*
 * Checks the minimap from its coordinate arithmetic up to the pixels it draws. The first tests
 * call the static conversions between tiles, screen points, blocks and indices without a fixture,
 * and one drives a single block through its picture's states. The drawing tests share the global
 * minimap: a fixture initialises it, fills blocks with tiles, then records the quads that a draw
 * puts into the foreground pool, or renders a frame and reads its pixels. Expected quad places
 * come from the same tile rect formula that the coordinate tests pin down, so a change there shows
 * up in both groups.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "poolrecording.h"
#include "things/thingdrawtest.h"
#include "world/minimap.h"
#include "worldtest.h"

namespace {

constexpr int32_t IntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t IntMin = std::numeric_limits<int32_t>::min();

// Palette colours: 180 is pure red, 5 pure blue.
constexpr uint8_t Red = 180;
constexpr uint8_t Blue = 5;

// The flag and the last value are fixed, so two tiles made with the same colour compare equal and
// a test can compare whole tiles.
MinimapTile seen(uint8_t color) { return MinimapTile{MinimapTileWasSeen, color, 10}; }

} // namespace

TEST(MinimapCoordinates, TheTileRectTruncatesTheWidthAndRoundsTheHeightUp)
{
    // The steps are last tile minus first, one less than the number of tiles. At scale 3, 100
    // pixels hold 33.3 tiles: the width truncates to 33 (32 steps), the height rounds up to 34 (33
    // steps). Half the steps, rounded down, lie before the camera, so the top is 2000 - 16 = 1984.
    const struct
    {
        float scale;
        int widthSteps;
        int heightSteps;
    } cases[] = {{4, 24, 24}, {3, 32, 33}, {1, 99, 99}, {0.5f, 199, 199}};
    const Position camera(1000, 2000, 7);
    for (const auto& c : cases) {
        const Rect tiles = Minimap::calcTileRect(Rect(10, 20, 100, 100), camera, c.scale);
        EXPECT_EQ(tiles.right() - tiles.left(), c.widthSteps) << c.scale;
        EXPECT_EQ(tiles.bottom() - tiles.top(), c.heightSteps) << c.scale;
        EXPECT_EQ(tiles.left(), camera.x - c.widthSteps / 2) << c.scale;
        EXPECT_EQ(tiles.top(), camera.y - c.heightSteps / 2) << c.scale;
    }
}

TEST(MinimapCoordinates, PointsAndPositionsMapBackAndForthOnTheCameraFloor)
{
    const Rect screen(40, 30, 200, 150);
    const Position camera(1000, 2000, 7);
    for (const float scale : {0.25f, 1.f, 2.f, 4.f, 8.f}) {
        for (const Position& p : {camera, Position(1003, 1995, 7), Position(990, 2004, 7)}) {
            const Point point = Minimap::getTilePoint(p, screen, camera, scale);
            // Below scale 1 several tiles share a pixel, so a point no longer names one tile and
            // the way back cannot be exact.
            if (scale >= 1) {
                EXPECT_EQ(Minimap::getTilePosition(point, screen, camera, scale), p) << scale << " " << p.toString();
            }
            const Rect r = Minimap::getTileRect(p, screen, camera, scale);
            // The tile rect is 32 times larger than the tile's own `scale` pixels and is centred
            // on the tile's point. At scale 4 the side is 128 and the left edge lies (128 - 1) / 2
            // = 63 pixels before the point.
            const int side = int(32 * scale);
            EXPECT_EQ(r.width(), side) << scale;
            EXPECT_EQ(r.height(), side) << scale;
            EXPECT_EQ(r.left(), point.x - (side - 1) / 2) << scale;
        }
        // A step of one tile is `scale` pixels.
        const Point here = Minimap::getTilePoint(camera, screen, camera, scale);
        // Four tiles make a whole number of pixels even at the smallest scale: 4 * 0.25 = 1.
        const Point east = Minimap::getTilePoint(Position(1004, 2000, 7), screen, camera, scale);
        EXPECT_EQ(east.x - here.x, int(4 * scale)) << scale;
    }
    // The camera's tile lies at the rect's centre.
    const Point centre = Minimap::getTilePoint(camera, screen, camera, 4);
    // The tolerance is one tile at scale 4, since the centre of the camera's tile need not fall on
    // the rect's centre pixel.
    EXPECT_LE(std::abs(centre.x - screen.center().x), 4);
    EXPECT_LE(std::abs(centre.y - screen.center().y), 4);
}

TEST(MinimapCoordinates, AnotherFloorOrAnEmptyRectGivesTheInvalidValues)
{
    const Position camera(1000, 2000, 7);
    const Rect screen(0, 0, 100, 100);
    EXPECT_EQ(Minimap::getTilePoint(Position(1000, 2000, 6), screen, camera, 2), Point(-1, -1));
    EXPECT_EQ(Minimap::getTileRect(Position(1000, 2000, 8), screen, camera, 2), Rect::fromEdges(0, 0, -1, -1));
    // The right edge is one less than the left, which makes the width zero while the height stays
    // positive. One empty side is enough to get the invalid values.
    const Rect empty = Rect::fromEdges(10, 10, 9, 40);
    EXPECT_EQ(Minimap::getTilePoint(camera, empty, camera, 2), Point(-1, -1));
    EXPECT_EQ(Minimap::getTileRect(camera, empty, camera, 2), Rect::fromEdges(0, 0, -1, -1));
    EXPECT_EQ(Minimap::getTilePosition(Point(5, 5), empty, camera, 2), Position());
    // A point carries no floor, so the result takes the camera's.
    EXPECT_EQ(Minimap::getTilePosition(Point(5, 5), screen, camera, 2).z, 7);
}

TEST(MinimapCoordinates, ExtremeScalesSaturateInsteadOfOverflowing)
{
    const Position camera(1000, 2000, 7);
    const Rect screen(0, 0, 100, 100);
    // 2^127 is still a finite float and 2^-126 is the smallest normal one, so the scales
    // themselves are valid and only the results leave the 32-bit range.
    const float huge = std::ldexp(1.f, 127);
    const float tiny = std::ldexp(1.f, -126);
    // At a huge scale a tile east of the camera lies far to the right.
    const Point east = Minimap::getTilePoint(Position(1001, 2001, 7), screen, camera, huge);
    EXPECT_EQ(east, Point(IntMax, IntMax));
    // This tile's centre lies 2^127 pixels up and left of the camera's, but its rect reaches 16 *
    // 2^127 pixels to each side. It therefore covers the view on both sides, and each edge has to
    // saturate in its own direction.
    const Rect wide = Minimap::getTileRect(Position(999, 1999, 7), screen, camera, huge);
    EXPECT_EQ(wide.left(), IntMin);
    EXPECT_EQ(wide.right(), IntMax);
    // At a tiny one the view spans more tiles than 32 bits hold.
    const Rect tiles = Minimap::calcTileRect(screen, camera, tiny);
    EXPECT_EQ(tiles.left(), IntMin);
    EXPECT_EQ(tiles.right(), IntMax);
    // The point is about 50 pixels right of the centre, and 50 / 2^-126 tiles is far beyond the
    // largest coordinate.
    const Position far = Minimap::getTilePosition(Point(100, 100), screen, camera, tiny);
    EXPECT_EQ(far.x, IntMax);
}

TEST(MinimapCoordinates, BlocksAndIndicesFollowTheirFormulas)
{
    // A block is 64 x 64 tiles and a floor has 1024 blocks in a row. For (100, 70) the block is
    // column 1, row 1, which gives index 1 + 1 * 1024, and the tile inside it is column 36, row 6,
    // which gives 6 * 64 + 36. The index holds no floor, so the way back needs z as an argument.
    const struct
    {
        Position position;
        Position origin;
        uint32_t index;
        int tile;
    } cases[] = {
        {Position(0, 0, 7), Position(0, 0, 7), 0, 0},
        {Position(100, 70, 7), Position(64, 64, 7), 1 + 1024, 6 * 64 + 36},
        {Position(65534, 65534, 0), Position(65472, 65472, 0), 1023 + 1023 * 1024, 62 * 64 + 62},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Minimap::blockOrigin(c.position), c.origin) << c.position.toString();
        EXPECT_EQ(Minimap::getBlockIndex(c.position), c.index) << c.position.toString();
        EXPECT_EQ(Minimap::blockIndexToPosition(c.index, c.position.z), c.origin) << c.position.toString();
        EXPECT_EQ(Minimap::tileIndex(c.position), c.tile) << c.position.toString();
    }
}

TEST(MinimapBlockState, CleanFillAndRequestImage)
{
    MinimapBlock block;
    block.fill(seen(Red));
    for (const MinimapTile& tile : block.getTiles())
        ASSERT_EQ(tile, seen(Red));
    // Building the picture also clears the pending update. requestImage() only raises that flag
    // again, while clean() drops the texture, the flag and the tiles together.
    block.updateImage();
    EXPECT_NE(block.getTexture(), nullptr);
    EXPECT_FALSE(block.mustUpdate());
    block.requestImage();
    EXPECT_TRUE(block.mustUpdate());
    block.clean();
    EXPECT_EQ(block.getTexture(), nullptr);
    EXPECT_FALSE(block.mustUpdate());
    for (const MinimapTile& tile : block.getTiles())
        ASSERT_EQ(tile, MinimapTile{});
}

namespace {

class MinimapDrawBase : public ThingDrawBase
{
protected:
    void SetUp() override
    {
        // The base comes up first, and the dispatcher is ready before the minimap is initialised.
        ThingDrawBase::SetUp();
        initDispatcherOnce();
        g_minimap.init();
    }
    void TearDown() override
    {
        // Goes down in the reverse order. The poll lets events that are still queued run while the
        // base fixture is up, so that they do not reach into the next test.
        g_minimap.terminate();
        g_dispatcher.poll();
        ThingDrawBase::TearDown();
    }

    // The recorder must read the pool the fixture is set up for, which is the foreground one.
    static std::vector<Recorded> record(const std::function<void()>& draw) { return recordForeground(draw); }
    static std::vector<Recorded> textured(const std::vector<Recorded>& quads)
    {
        // The background is a plain quad without a texture, so keeping only the textured ones
        // leaves the blocks.
        std::vector<Recorded> result;
        for (const Recorded& q : quads)
            if (q.texture)
                result.push_back(q);
        return result;
    }
    static void fillBlock(const Position& origin, const MinimapTile& tile)
    {
        // The first call creates the block if needed and the second finds the same one. Requesting
        // the image makes the next draw build its picture from the new tiles.
        g_minimap.getOrCreateBlock(origin)->fill(tile);
        g_minimap.getOrCreateBlock(origin)->requestImage();
    }
};
using MinimapDrawTest = WithDrawPools<MinimapDrawBase, DrawPoolType::FOREGROUND>;

} // namespace

TEST_F(MinimapDrawTest, TheBackgroundFillsTheClippedRectAndBlocksWantMoreThanAPixel)
{
    fillBlock(Position(64, 64, 7), seen(Red));
    const Rect screen(20, 30, 100, 80);
    const Color background(10, 200, 30);
    // At 1/64 a block of 64 tiles is exactly one pixel wide and at 1/128 half a pixel. Neither is
    // drawn, so the filled block leaves just the background quad.
    for (const float scale : {1.f / 64, 1.f / 128}) {
        const auto quads = record([&] { g_minimap.draw(screen, Position(100, 100, 7), scale, background); });
        ASSERT_EQ(quads.size(), 1u) << scale;
        EXPECT_EQ(quads[0].rect, screen);
        EXPECT_EQ(quads[0].color, background);
        EXPECT_EQ(quads[0].texture, nullptr);
    }
    // An invalid camera: the background only, too.
    EXPECT_EQ(record([&] { g_minimap.draw(screen, Position(), 1, background); }).size(), 1u);
    // An empty rect draws nothing at all, not even the background.
    EXPECT_TRUE(record([&] { g_minimap.draw(Rect::fromEdges(5, 5, 4, 9), Position(100, 100, 7), 1, background); })
                    .empty());
}

TEST_F(MinimapDrawTest, EachExistingBlockIsOneQuadPlacedByTheTileRect)
{
    // Three blocks round the camera, one on another floor, one unexplored.
    fillBlock(Position(64, 64, 7), seen(Red));
    fillBlock(Position(128, 64, 7), seen(Blue));
    fillBlock(Position(64, 128, 7), seen(Red));
    fillBlock(Position(128, 128, 6), seen(Red));
    fillBlock(Position(128, 128, 7), MinimapTile{});
    // 62 pixels wide at scale 1: tiles 70..130 round camera x 100.
    const Rect screen(200, 100, 62, 62);
    const Position camera(100, 100, 7);
    // 62 tiles are 61 steps, of which 30 lie before the camera: 100 - 30 = 70. The quad places
    // expected below rest on this value, so it is checked first.
    ASSERT_EQ(Minimap::calcTileRect(screen, camera, 1).left(), 70);
    const auto quads = textured(record([&] { g_minimap.draw(screen, camera, 1, Color::alpha); }));
    // The block on floor 6 is not part of this view, and the one with default tiles has no picture
    // to draw.
    ASSERT_EQ(quads.size(), 3u);
    for (const Recorded& q : quads) {
        EXPECT_EQ(q.clip, screen);
        EXPECT_EQ(q.rect.width(), 64);
        EXPECT_EQ(q.rect.height(), 64);
    }
    // The first column and row start at tile 64: six tiles left of and
    // above the rect (which the tile rect fills: no centring offset).
    const auto at = [&](int x, int y) {
        // Counting exact matches, rather than looking for one, also catches a block drawn twice.
        // The three places together account for all three quads.
        return std::count_if(quads.begin(), quads.end(),
                             [&](const Recorded& q) { return q.rect.topLeft() == Point(x, y); });
    };
    // The block's origin 64 lies 70 - 64 = 6 tiles before the first visible tile, which is 6
    // pixels at scale 1.
    const Point first(screen.left() - 6, screen.top() - 6);
    EXPECT_EQ(at(first.x, first.y), 1);
    EXPECT_EQ(at(first.x + 64, first.y), 1);
    EXPECT_EQ(at(first.x, first.y + 64), 1);
}

TEST_F(MinimapDrawTest, BlocksAtTheMapsEdgesDrawWhereTheyLieAndNothingBeyond)
{
    for (const Position& origin : {Position(0, 0, 7), Position(65472, 0, 7), Position(0, 65472, 7),
                                   Position(65472, 65472, 7), Position(64, 65472, 7)})
        fillBlock(origin, seen(Red));
    // In the first case 256 tiles are 255 steps, so the view starts at 20 - 127 = -107. Column 0
    // then lands at pixel 107 and column 64 at 171, and row 65472 lands at 65472 - 65373 = 99. In
    // the last case column 65472 lands at 20 + (65472 + 640) / 32 = 2086.
    const struct
    {
        Rect screen;
        Position camera;
        float scale;
        int side;
        std::vector<Point> topLefts;
    } cases[] = {
        // Tiles -107..148 and 65373..65628: the bottom left corner of the map.
        {Rect(0, 0, 256, 256), Position(20, 65500, 7), 1, 64, {Point(107, 99), Point(171, 99)}},
        {Rect(0, 0, 256, 256), Position(65500, 20, 7), 1, 64, {Point(99, 107)}},
        // Two pixels a block from tile -640 on: every column and row of the map.
        {Rect(20, 20, 2100, 2100), Position(32959, 32959, 7), 1.f / 32, 2,
         {Point(40, 40), Point(2086, 40), Point(40, 2086), Point(42, 2086), Point(2086, 2086)}},
    };
    for (const auto& c : cases) {
        const auto quads = textured(record([&] { g_minimap.draw(c.screen, c.camera, c.scale, Color::alpha); }));
        std::vector<Point> topLefts;
        for (const Recorded& q : quads) {
            topLefts.push_back(q.rect.topLeft());
            EXPECT_EQ(q.rect.size(), Size(c.side, c.side)) << c.camera.toString();
        }
        // Comparing whole lists also fixes the drawing order: row by row from the top, left to
        // right in each row. Tiles before 0 or past the map's end must add no quad.
        EXPECT_EQ(topLefts, c.topLefts) << c.camera.toString();
    }
}

TEST_F(MinimapDrawTest, BlocksWiderThan32BitsHoldCoverTheirPartOfTheScreen)
{
    // From 2^25 pixels a tile on a block is 2^31 wide or more. The view holds
    // no whole tile: the camera's starts at the rect's centre and is centred
    // in the rect's height. Its block ends at the edges the drawing keeps,
    // where a quad's size and far corner still fit in 32 bits.
    fillBlock(Position(64, 64, 7), seen(Blue));
    const Rect screen(0, 0, 200, 200);
    // The exponent is the power of two used as the scale. At 25 a block is 64 * 2^25 = 2^31 pixels
    // wide, one more than a signed 32-bit integer holds.
    const struct
    {
        Position camera;
        int exponent;
        bool leftHalf;
    } cases[] = {
        // The block starts at the centre and ends past the right edge.
        {Position(64, 64, 7), 25, false},
        // Six tiles into the block: it runs past both edges.
        {Position(70, 70, 7), 40, true},
    };
    const Rgba background{0, 255, 0, 255};
    const Rgba blue{0, 0, 255, 255};
    for (const auto& c : cases) {
        const float scale = std::ldexp(1.f, c.exponent);
        const auto quads = textured(record([&] { g_minimap.draw(screen, c.camera, scale, Color::alpha); }));
        ASSERT_EQ(quads.size(), 1u) << c.exponent;
        // The recording reads the quad back from floats, 128 apart up there.
        EXPECT_NEAR(quads[0].rect.right(), 1 << 30, 128) << c.exponent;
        // Both far edges stop at 2^30 instead of the true end of the block.
        EXPECT_NEAR(quads[0].rect.bottom(), 1 << 30, 128) << c.exponent;
        // Rendering with an opaque background shows which pixels the shortened quad really covers:
        // at 50 the aligned block has not begun yet, at 150 it covers the view in both cases.
        drawFrame([&] { g_minimap.draw(screen, c.camera, scale, Color::green); });
        for (const int y : {10, 100, 190}) {
            EXPECT_TRUE(rgbaNear(windowPixel(Point(50, y)), c.leftHalf ? blue : background)) << c.exponent << " " << y;
            EXPECT_TRUE(rgbaNear(windowPixel(Point(150, y)), blue)) << c.exponent << " " << y;
        }
    }
    const auto aligned = textured(
        record([&] { g_minimap.draw(screen, cases[0].camera, std::ldexp(1.f, 25), Color::alpha); }));
    ASSERT_EQ(aligned.size(), 1u);
    // The width truncates to no whole tile, so the block starts at 200 / 2 = 100. The height
    // rounds up to one tile of 2^25 pixels, and centring it gives (200 - 2^25) / 2 = 100 - 2^24.
    EXPECT_EQ(aligned[0].rect.topLeft(), Point(100, 100 - (1 << 24)));
}

TEST_F(MinimapDrawTest, ABlockRebuildsItsPictureOnceAfterATileChanged)
{
    fillBlock(Position(64, 64, 7), seen(Red));
    const Rect screen(0, 0, 64, 64);
    const Position camera(96, 96, 7);
    // Draws once and returns the picture used, or null unless exactly one block was drawn, so each
    // call stands for one frame.
    const auto texture = [&] {
        const auto quads = textured(record([&] { g_minimap.draw(screen, camera, 1, Color::alpha); }));
        return quads.size() == 1 ? quads[0].texture : nullptr;
    };
    const TexturePtr first = texture();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(texture(), first);
    // The camera's block covers 64 to 127, so tile (70, 70) belongs to it. No image is requested
    // here: updateTile() itself has to mark the picture as outdated when the tile really changes.
    g_minimap.getOrCreateBlock(camera)->updateTile(70, 70, seen(Blue));
    const TexturePtr second = texture();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(texture(), second);
    // The same colour again changes nothing.
    g_minimap.getOrCreateBlock(camera)->updateTile(70, 70, seen(Blue));
    EXPECT_EQ(texture(), second);
}

TEST_F(MinimapDrawTest, TilesShowTheirPaletteColourUnexploredBlackAndTheRestTransparent)
{
    // All unexplored: no picture at all.
    fillBlock(Position(0, 0, 7), MinimapTile{});
    const Rect screen(0, 0, 256, 256);
    const Position camera(32, 32, 7);
    EXPECT_TRUE(textured(record([&] { g_minimap.draw(screen, camera, 4, Color::alpha); })).empty());
    MinimapBlockPtr block = g_minimap.getOrCreateBlock(camera);
    // One explored tile is enough to give the block a picture. The tiles around it then show as
    // opaque black, while colours 0 and 216 let the background through.
    block->updateTile(3, 5, seen(0));
    block->updateTile(10, 5, seen(Red));
    block->updateTile(12, 5, seen(216));
    const Color background(0, 255, 0);
    // The pixels are read after the second frame, so the picture built for the first one has to be
    // reused correctly.
    for (int frame = 0; frame < 2; ++frame)
        drawFrame([&] { g_minimap.draw(screen, camera, 4, background); });
    // The tile point is the middle of a tile 4 pixels wide, so subtracting 2 gives its corner.
    // From there tile (x, y) has its middle at 4x + 2, 4y + 2, clear of its neighbours' edges.
    const Point origin = Minimap::getTilePoint(Position(0, 0, 7), screen, camera, 4) - Point(2, 2);
    const auto centre = [&](int x, int y) { return windowPixel(origin + Point(x * 4 + 2, y * 4 + 2)); };
    EXPECT_TRUE(rgbaNear(centre(3, 5), {0, 255, 0, 255}));
    EXPECT_TRUE(rgbaNear(centre(12, 5), {0, 255, 0, 255}));
    EXPECT_TRUE(rgbaNear(centre(10, 5), {255, 0, 0, 255}));
    EXPECT_TRUE(rgbaNear(centre(4, 5), {0, 0, 0, 255}));
    EXPECT_TRUE(rgbaNear(centre(40, 40), {0, 0, 0, 255}));
}
