/*
 * Draws things into a real window and reads pixels back to check placement, colour masks and
 * lights. Each test queues its draws through drawFrame, twice over, and then samples pixels,
 * mostly in pairs just inside and just outside an expected edge. The types come from the synthetic
 * set that the base fixture loads, except where a test writes and loads files of its own.
 */
#include "things/thingdrawtest.h"

#include "common/assetgen.h"
#include "common/files.h"
#include "common/tempdir.h"
#include "features/gamefeatures.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/graphics.h"
#include "resources/resourcemanager.h"
#include "things/lightreceiver.h"
#include "things/spritemanager.h"
#include "things/thingtypemanager.h"

namespace {

using ThingDrawTest = WithDrawPools<ThingDrawBase, DrawPoolType::FOREGROUND>;

} // namespace

TEST_F(ThingDrawTest, TheSyntheticItemAndTheOutfitMasksShowTheirColours)
{
    const ThingTypePtr& item = g_things.getThingType(assetgen::SyntheticSet::Item, ThingCategoryItem);
    const ThingTypePtr& outfit = g_things.getThingType(assetgen::SyntheticSet::Outfit, ThingCategoryCreature);
    // The first frame builds the textures; GL takes them at their first draw.
    for (int frame = 0; frame < 2; ++frame) {
        drawFrame([&] {
            g_drawPool.addFilledRect(Rect(0, 0, m_window.width(), m_window.height()), Color(0, 0, 0));
            item->draw(Point(20, 20), 0, 0, 0, 0, 0, Color::white);
            // The second argument picks what is drawn of the outfit: 0 the outfit itself, 1 its
            // red mask, 2 its green mask. The last argument tints it.
            outfit->draw(Point(80, 20), 0, 0, 0, 0, 0, Color::white);
            outfit->draw(Point(140, 20), 1, 0, 0, 0, 0, Color::white);
            outfit->draw(Point(200, 20), 2, 0, 0, 0, 0, Color(0, 0, 255));
        });
    }
    // The item is 32 pixels wide and high, so from 20 it covers 20 to 51. Both corners must be red
    // and pixel 19 must be background.
    EXPECT_TRUE(rgbaNear(windowPixel(Point(20, 20)), {220, 30, 30, 255}));
    EXPECT_TRUE(rgbaNear(windowPixel(Point(51, 51)), {220, 30, 30, 255}));
    EXPECT_TRUE(rgbaNear(windowPixel(Point(19, 20)), {0, 0, 0, 255}));
    EXPECT_TRUE(rgbaNear(windowPixel(Point(90, 40)), {200, 150, 100, 255}));
    // The red mask is the template's top quarter, in white.
    EXPECT_TRUE(rgbaNear(windowPixel(Point(150, 22)), {255, 255, 255, 255}));
    // Window row 32 is row 32 - 20 = 12 of the outfit, below the red mask's rows 0 to 7.
    EXPECT_TRUE(rgbaNear(windowPixel(Point(150, 32)), {0, 0, 0, 255}));
    // The green mask (rows 8..15) tinted blue.
    EXPECT_TRUE(rgbaNear(windowPixel(Point(210, 32)), {0, 0, 255, 255}));
    // Row 22 - 20 = 2 lies above the green mask.
    EXPECT_TRUE(rgbaNear(windowPixel(Point(210, 22)), {0, 0, 0, 255}));
}

TEST_F(ThingDrawTest, AFrameIsPlacedByItsVisibleBoxSizeAndDisplacement)
{
    // A 2 x 2 item displaced by (8, 8) whose visible pixels start 3 right
    // and 5 down in its cell: drawn at (100, 100) it begins at (63, 65).
    assetgen::Pixels corner(32 * 32 * 4, 0);
    for (int y = 5; y < 32; ++y)
        for (int x = 3; x < 32; ++x)
            corner[(y * 32 + x) * 4 + 1] = 200, corner[(y * 32 + x) * 4 + 3] = 255;
    assetgen::DatType item;
    // Attribute 25 is the displacement, x and then y.
    item.attributes = {{25, assetgen::Bytes().u16(8).u16(8).data()}};
    item.groups.front().width = 2;
    item.groups.front().height = 2;
    item.groups.front().realSize = 64;
    // Cells are listed from the bottom right, so sprite 2, the one with the empty margin, comes
    // last to stand at the top left.
    item.groups.front().sprites = {1, 1, 1, 2};
    assetgen::DatFile dat;
    dat.items = {item};
    writeFile(m_dir.file("rect.dat"), assetgen::writeDat(dat, assetgen::DatLayout{}));
    writeFile(m_dir.file("rect.spr"), assetgen::writeSpr(1, {assetgen::encodeSpriteRuns(assetgen::solidSprite(32, 0, 200, 0), false),
                                                            assetgen::encodeSpriteRuns(corner, false)},
                                                         true));
    // Loading replaces the synthetic types, and the first item of a file gets id 100.
    ASSERT_TRUE(g_things.loadDat("rect"));
    ASSERT_TRUE(g_sprites.loadSpr("rect"));
    const ThingTypePtr& type = g_things.getThingType(100, ThingCategoryItem);
    for (int frame = 0; frame < 2; ++frame) {
        drawFrame([&] {
            g_drawPool.addFilledRect(Rect(0, 0, m_window.width(), m_window.height()), Color(0, 0, 0));
            type->draw(Point(100, 100), 0, 0, 0, 0, 0, Color::white);
        });
    }
    // A thing two cells wide reaches one cell left and up of its position: 100 - 8 - 32 = 60 on
    // both axes. The visible pixels start 3 and 5 further on, at (63, 65).
    EXPECT_TRUE(rgbaNear(windowPixel(Point(63, 65)), {0, 200, 0, 255}));
    EXPECT_TRUE(rgbaNear(windowPixel(Point(62, 65)), {0, 0, 0, 255}));
    EXPECT_TRUE(rgbaNear(windowPixel(Point(63, 64)), {0, 0, 0, 255}));
    // The 64-pixel frame starts at 60 and ends at 60 + 63 = 123, so 124 is already background.
    EXPECT_TRUE(rgbaNear(windowPixel(Point(123, 123)), {0, 200, 0, 255}));
    EXPECT_TRUE(rgbaNear(windowPixel(Point(124, 124)), {0, 0, 0, 255}));
}

namespace {

// The lights a draw hands over, as the map's light map would take them.
struct CollectedLights : LightReceiver
{
    void addLightSource(const Point& center, const Light& light, float factor) override
    {
        sources.push_back({center, light.intensity, light.color, factor});
    }
    struct Source
    {
        Point center;
        int intensity, color;
        float factor;
    };
    std::vector<Source> sources;
};

} // namespace

TEST_F(ThingDrawTest, ALitThingGivesItsLightAtItsCentreAlsoWhenItsBodyIsNotDrawn)
{
    // The synthetic wall gives light 4 of colour 206 and is displaced by (8, 8).
    const ThingTypePtr& wall = g_things.getThingType(assetgen::SyntheticSet::Wall, ThingCategoryItem);
    const ThingTypePtr& item = g_things.getThingType(assetgen::SyntheticSet::Item, ThingCategoryItem);
    CollectedLights lights;
    for (int frame = 0; frame < 2; ++frame) {
        // Both frames run the draws, so without this the wall's light would be counted twice.
        lights.sources.clear();
        drawFrame([&] {
            // With false the body is skipped but the light is still handed over. The item below is
            // drawn in full and has no light to give.
            wall->draw(Point(100, 100), 0, 0, 0, 0, 0, Color::white, false, &lights);
            item->draw(Point(200, 100), 0, 0, 0, 0, 0, Color::white, true, &lights);
        });
    }
    ASSERT_EQ(lights.sources.size(), 1u) << "only the lit type";
    // The displacement moves 100 to 92, and 15 more leads to the middle of a 32-pixel cell.
    EXPECT_EQ(lights.sources[0].center, Point(92 + 15, 92 + 15));
    EXPECT_EQ(lights.sources[0].intensity, 4);
    EXPECT_EQ(lights.sources[0].color, 206);
    EXPECT_FLOAT_EQ(lights.sources[0].factor, 1.0f);
    EXPECT_TRUE(rgbaNear(windowPixel(Point(100, 100)), {0, 0, 0, 255})) << "the body is not drawn";
}
