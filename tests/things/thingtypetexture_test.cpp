/*
 * Checks how a thing type turns its sprites into textures: the grid its cells are laid on, the
 * visible box kept for each frame, opacity, release when idle, and builds that involve worker and
 * recording threads. A fixture test fills a DatFile, has load write it beside a sprite file and
 * read both into g_things and g_sprites, then questions the type. Frames and opacity are looked at
 * after a first getTexture. Sprite numbers count from 1, items here from 100 and creatures from 1.
 */
#include "thingsfixture.h"

#include "common/assetgen.h"
#include <atomic>
#include <future>
#include <thread>

#include "common/logcapture.h"
#include "common/waitfor.h"
#include "core/workerpool.h"
#include "things/texturebuildmode.h"
#include "graphics/texture.h"
#include "things/spritemanager.h"
#include "things/thingtypetexture.h"

using assetgen::DatFile;
using assetgen::DatLayout;
using assetgen::DatType;

TEST(TextureGridTest, TheSmallestPowerOfTwoGridThatHoldsEveryCell)
{
    struct Case
    {
        int width, height, cells;
        Size grid;
    };
    // Grids are counted in tiles. Twenty cells of 2x2 tiles do not fit 8x8, which holds 4 * 4 =
    // 16, but 8x16 holds 4 * 8 = 32. The last case shows the ceiling: 32x32 holds 1024 cells,
    // fewer than the 5000 asked for, and the grid grows no further.
    const Case cases[] = {{1, 1, 4, {2, 2}}, {2, 2, 20, {8, 16}}, {1, 1, 1, {1, 1}}, {3, 1, 2, {4, 2}}, {1, 1, 5000, {32, 32}}};
    for (const Case& c : cases)
        EXPECT_EQ(getTextureGridSize(c.width, c.height, c.cells, 32), c.grid) << c.width << "x" << c.height << " " << c.cells;
}

class ThingTextureTest : public ThingsTest
{
protected:
    void SetUp() override
    {
        ThingsTest::SetUp();
        useVersion(1098, {18});
    }
    void TearDown() override
    {
        g_sprites.unload();
        ThingsTest::TearDown();
    }
    // Both loaders get the bare name and add their own extension. The first entry of sprites is
    // number 1 to a DatType. An ASSERT that fails here returns from load alone, and the calling
    // test goes on.
    void load(const DatFile& dat, const std::vector<std::string>& sprites)
    {
        writeFile("set.dat", assetgen::writeDat(dat, DatLayout{}));
        writeFile("set.spr", assetgen::writeSpr(1, sprites, true));
        ASSERT_TRUE(g_things.loadDat("set"));
        ASSERT_TRUE(g_sprites.loadSpr("set"));
    }
    static std::string solid(uint8_t r, uint8_t g, uint8_t b) { return assetgen::encodeSpriteRuns(assetgen::solidSprite(32, r, g, b), false); }
};

TEST_F(ThingTextureTest, PatternsGetCellsOfTheGridAndTheirVisibleBoxes)
{
    DatType item;
    item.groups.front().patternX = 4;
    item.groups.front().sprites = {1, 1, 1, 2};
    DatFile dat;
    dat.items = {item};
    assetgen::Pixels corner(32 * 32 * 4, 0);
    // Only alpha is set, from column 3 and row 5 on, which leaves 29 by 27 visible pixels.
    for (int y = 5; y < 32; ++y)
        for (int x = 3; x < 32; ++x)
            corner[(y * 32 + x) * 4 + 3] = 255;
    load(dat, {solid(1, 2, 3), assetgen::encodeSpriteRuns(corner, false)});

    const ThingTypePtr& type = g_things.getThingType(100, ThingCategoryItem);
    ASSERT_TRUE(type->getTexture(0));
    EXPECT_EQ(type->getTexture(0)->getSize(), Size(64, 64));
    const auto data = type->getTextureData(0);
    ASSERT_EQ(data->frames.size(), 4u);
    // Frame 3 is in the second column and row of the 2x2 grid, so its cell starts at 32, 32. The
    // box adds the clear margin, 32 + 3 = 35 and 32 + 5 = 37, and its right and bottom are
    // inclusive.
    const ThingFrameRect& last = data->frames[3];
    EXPECT_EQ(Point(last.cellLeft, last.cellTop), Point(32, 32));
    EXPECT_EQ(Point(last.left, last.top), Point(35, 37));
    EXPECT_EQ(Point(last.offsetX, last.offsetY), Point(3, 5));
    EXPECT_EQ(Point(last.right, last.bottom), Point(63, 63));
    // The larger side of the visible box counts: 32 - 3 = 29 across against 32 - 5 = 27 down.
    EXPECT_EQ(type->getExactSizeFor(0, 3, 0, 0, 0), 29);
    EXPECT_EQ(type->getOpaqueState(), 0) << "the first tile of pattern 3 is transparent";
}

TEST_F(ThingTextureTest, ACreatureWithATemplateGetsFiveFrameLayersPerPattern)
{
    DatType outfit;
    outfit.groups.front().width = 2;
    outfit.groups.front().height = 2;
    outfit.groups.front().realSize = 64;
    outfit.groups.front().layers = 2;
    outfit.groups.front().patternX = 4;
    outfit.groups.front().sprites.assign(2 * 2 * 2 * 4, 1);
    DatFile dat;
    dat.creatures = {outfit};
    load(dat, {solid(255, 0, 0)});
    const ThingTypePtr& type = g_things.getThingType(1, ThingCategoryCreature);
    ASSERT_TRUE(type->getTexture(0));
    // Five frame layers for 4 patterns are 20 cells of 64 pixels, the 8x16 tile grid of the first
    // test: 256 by 512.
    EXPECT_EQ(type->getTexture(0)->getSize(), Size(256, 512));
    const auto data = type->getTextureData(0);
    ASSERT_EQ(data->frames.size(), 20u);
    // The red mask of pattern 0 covers its whole cell; the green one is empty.
    EXPECT_FALSE(data->frames[type->getTextureIndex(1, 0, 0, 0)].isEmpty());
    const ThingFrameRect& green = data->frames[type->getTextureIndex(2, 0, 0, 0)];
    EXPECT_TRUE(green.isEmpty());
    // With no visible pixel to measure from, the offsets rest on the cell's last pixel, 64 - 1 =
    // 63.
    EXPECT_EQ(Point(green.offsetX, green.offsetY), Point(63, 63));
}

TEST_F(ThingTextureTest, OpacityMissingSpritesAndRefusedCustomImages)
{
    DatType translucent;
    translucent.groups.front().sprites = {1};
    DatType missingSprite;
    missingSprite.groups.front().sprites = {9};
    // Copied with its good sprite, so that a refusal of item 102 can come only from the image.
    DatType pictured = translucent;
    DatFile dat;
    dat.items = {translucent, missingSprite, pictured};
    load(dat, {solid(9, 9, 9)});
    writeFile("list.kzml", "items\n  100\n    opacity: 0.5\n  102\n    image: /tiny\n");
    writeFile("tiny.png", assetgen::encodePng(4, 4, assetgen::solidSprite(4, 1, 1, 1)));
    ASSERT_TRUE(g_things.loadKzml("list"));

    const ThingTypePtr& half = g_things.getThingType(100, ThingCategoryItem);
    ASSERT_TRUE(half->getTexture(0));
    // The sprite is solid; the opacity of 0.5 alone keeps the type from counting as opaque.
    EXPECT_EQ(half->getOpaqueState(), 0);

    LogCapture log;
    const ThingTypePtr& missing = g_things.getThingType(101, ThingCategoryItem);
    ASSERT_TRUE(missing->getTexture(0)) << "a missing legacy sprite leaves its tile clear";
    EXPECT_TRUE(missing->getTextureData(0)->frames[0].isEmpty());

    const ThingTypePtr& image = g_things.getThingType(102, ThingCategoryItem);
    EXPECT_FALSE(image->getTexture(0));
    EXPECT_NE(log.text().find("The image '/tiny' of thing 102 (item) is smaller than its texture grid of 32x32 pixels"),
              std::string::npos)
        << log.text();
}

TEST_F(ThingTextureTest, IdleTexturesAreReleasedButKeepTheirFrames)
{
    DatType item;
    item.groups.front().sprites = {1};
    DatFile dat;
    dat.items = {item};
    load(dat, {solid(9, 9, 9)});
    const ThingTypePtr& type = g_things.getThingType(100, ThingCategoryItem);
    ASSERT_TRUE(type->getTexture(0));
    g_things.releaseIdleTextures(ThingCategoryItem, 100, 60000);
    EXPECT_TRUE(type->hasTexture(0)) << "used just now";
    // A limit of -1 is below even an age of zero, so a texture used this very moment counts as
    // idle.
    g_things.releaseIdleTextures(ThingCategoryItem, 100, -1);
    EXPECT_FALSE(type->hasTexture(0));
    EXPECT_EQ(type->getTextureData(0)->frames.size(), 1u);
}

TEST_F(ThingTextureTest, SpriteIndexesCoverTilesLayersPatternsAndPhases)
{
    DatType item;
    item.groups.front().width = 2;
    item.groups.front().height = 2;
    item.groups.front().phases = 3;
    item.groups.front().sprites.assign(12, 1);
    DatFile dat;
    dat.items = {item};
    load(dat, {solid(9, 9, 9)});
    const ThingTypePtr& type = g_things.getThingType(100, ThingCategoryItem);
    // With 2x2 tiles, one layer and one pattern the index is (phase * 2 + row) * 2 + column. Tile
    // 1, 1 of phase 1 gives (2 + 1) * 2 + 1 = 7, and -1, -1 gives (2 - 1) * 2 - 1 = 1. Phase 4 of
    // 3 wraps to 1, whose first tile is 4.
    EXPECT_EQ(type->getSpriteIndex(-1, -1, 0, 0, 0, 0, 1), 1);
    EXPECT_EQ(type->getSpriteIndex(1, 1, 0, 0, 0, 0, 1), 7);
    EXPECT_EQ(type->getSpriteIndex(0, 0, 0, 0, 0, 0, 4), 4) << "phases wrap";
}

TEST_F(ThingTextureTest, WhileABuildWaitsOnTheWorkersEveryRequestGetsNothing)
{
    DatType item;
    item.groups.front().sprites = {1};
    DatFile dat;
    dat.items = {item};
    load(dat, {solid(9, 9, 9)});
    const ThingTypePtr& type = g_things.getThingType(100, ThingCategoryItem);

    // Every worker waits until released, so the build queued behind them
    // cannot start yet.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<std::future<void>> blockers;
    // One blocker per thread is enough, as a worker stuck in one cannot take a second.
    for (unsigned i = 0; i < g_workerPool.getThreadCount(); ++i)
        blockers.push_back(g_workerPool.submit([released] { released.wait(); }));

    texturebuildmode::setAsyncSetting(true);
    EXPECT_FALSE(type->getTexture(0));
    EXPECT_TRUE(type->isTextureLoading());
    // A repeated request must not wait for the build, which would hang here, nor build on this
    // thread, which would return a texture.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(type->getTexture(0)) << "a build is under way";
    release.set_value();
    for (auto& blocker : blockers)
        blocker.wait();
    // The end of the blockers only frees the workers. The build may still be running, so its own
    // flag is awaited before the mode is switched back.
    EXPECT_TRUE(waitFor([&] { return !type->isTextureLoading(); }));
    texturebuildmode::setAsyncSetting(false);
    EXPECT_TRUE(type->getTexture(0));
}

// The map, its lights and the interface are recorded on threads of their
// own at once, and each may ask a type for its texture first: the slots
// are made once (a second set would drop what the first thread built) and
// the opacity the build finds is read meanwhile. The data-race checking
// build reports any of it unguarded.
TEST_F(ThingTextureTest, RecordingThreadsAskingAtOnceShareOneSetOfSlots)
{
    DatType item;
    item.groups.front().phases = 2;
    item.groups.front().sprites = {1, 1};
    DatFile dat;
    dat.items = {item};
    load(dat, {solid(9, 9, 9)});
    const ThingTypePtr& type = g_things.getThingType(100, ThingCategoryItem);

    // A start gate: each thread counts itself down and spins until both have, so that their first
    // requests collide. Without it one thread could finish its rounds before the other began.
    std::atomic<int> waiting{2};
    const auto record = [&] {
        --waiting;
        while (waiting.load() > 0) {
        }
        for (int i = 0; i < 50; ++i) {
            (void)type->getTexture(i % 2);
            (void)type->getTextureData(i % 2);
            (void)type->isOpaque();
        }
    };
    // Each thread copies the lambda, but the captures are references, so both share one gate and
    // one type. The joins below keep these locals alive long enough.
    std::thread map(record);
    std::thread lights(record);
    map.join();
    lights.join();

    for (int phase = 0; phase < 2; ++phase) {
        ASSERT_TRUE(type->getTexture(phase)) << phase;
        EXPECT_TRUE(type->hasTexture(phase)) << phase;
    }
    EXPECT_TRUE(type->isOpaque());
}
