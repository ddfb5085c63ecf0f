/*
 * Draws creatures and checks the outcome in two ways. recordForeground collects the draws with
 * their rectangle, colour and composition mode, which shows order and placement; drawFrame paints
 * a real frame whose pixels windowPixel reads back, which shows blending and masking. The fixture
 * prepares assets, dispatcher and Lua before it creates the creature, and most tests draw it at
 * (100, 100), so the expected positions are counted from there.
 */
#include <vector>

#include "lua/luainterface.h"
#include "poolrecording.h"
#include "things/thingdrawtest.h"
#include "things/lightreceiver.h"
#include "world/creature.h"
#include "world/localplayer.h"
#include "world/outfit.h"
#include "world/paperdoll.h"
#include "worldtest.h"

namespace {

// Creatures of the synthetic set drawn into the interface pool, read back
// as the rectangles the main thread takes over or as window pixels.
class CreatureDrawBase : public ThingDrawBase
{
protected:
    void SetUp() override
    {
        ThingDrawBase::SetUp();
        initDispatcherOnce();
        g_lua.init();
        registerCreatureLuaClasses();
        m_creature = Creature::create();
        Outfit outfit;
        outfit.setLookType(assetgen::SyntheticSet::Outfit);
        // Four different colour numbers, so that a mask drawn with another part's colour is
        // noticed.
        outfit.setHead(19);
        outfit.setBody(1);
        outfit.setLegs(40);
        outfit.setFeet(132);
        m_creature->setOutfit(outfit);
    }
    void TearDown() override
    {
        // The creature goes first, then the poll runs what is still queued, and both happen while
        // Lua is up.
        m_creature.reset();
        g_dispatcher.poll();
        g_lua.terminate();
        ThingDrawBase::TearDown();
    }

    // A creature set of its own: type 1 has three pattern rows (addons) on
    // two z patterns (mounted), each frame a bar 4 x its sprite id wide;
    // type 2, the mount, is 30 wide.
    void loadPatternSet()
    {
        assetgen::DatType rider;
        auto& group = rider.groups.front();
        group.patternY = 3;
        group.patternZ = 2;
        // The sprites run through the rows first and the z patterns second, so row y at z is
        // sprite 1 + y + 3z. Row 1 at z 1 is sprite 5, a bar 20 wide.
        group.sprites = {1, 2, 3, 4, 5, 6};
        assetgen::DatType mount;
        mount.groups.front().sprites = {7};
        assetgen::DatFile dat;
        dat.creatures = {rider, mount};
        std::vector<std::string> sprites;
        // The mount's 30 is no multiple of 4, so its width cannot be mistaken for one of the
        // rider's.
        for (int id = 1; id <= 7; ++id)
            sprites.push_back(assetgen::encodeSpriteRuns(bar(id == 7 ? 30 : 4 * id), false));
        writeFile(m_dir.file("rows.dat"),
                  assetgen::writeDat(dat, assetgen::DatLayout{assetgen::SyntheticSet::Version, true, true, true}));
        writeFile(m_dir.file("rows.spr"), assetgen::writeSpr(1, sprites, true));
        // Both files replace the set loaded by SetUp. The creature still wears an outfit chosen
        // for the old set, so a test has to give it a new one before drawing.
        ASSERT_TRUE(g_things.loadDat("rows"));
        ASSERT_TRUE(g_sprites.loadSpr("rows"));
    }
    static assetgen::Pixels bar(int width)
    {
        // Everything right of the bar stays transparent. A recorded rectangle is as wide as the
        // bar, not the full 32 pixels, and that is how the widths identify the sprites.
        assetgen::Pixels pixels(32 * 32 * 4, 0);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < width; ++x)
                pixels[(y * 32 + x) * 4] = 200, pixels[(y * 32 + x) * 4 + 3] = 255;
        return pixels;
    }
    // Returns the widths in drawing order, so a comparison checks which sprites were drawn and
    // also which came first.
    std::vector<int> bodyWidths()
    {
        std::vector<int> widths;
        for (const auto& r : recordedBodies(recordForeground([&] { m_creature->draw(Point(100, 100), true, nullptr); })))
            widths.push_back(r.rect.width());
        return widths;
    }

    CreaturePtr m_creature;
};

using CreatureDrawTest = WithDrawPools<CreatureDrawBase, DrawPoolType::FOREGROUND>;

// The synthetic outfit's body (200, 150, 100) multiplied by a mask colour.
GLTest::Rgba bodyTimes(const Color& c) { return {int(200 * c.r()), int(150 * c.g()), int(100 * c.b()), 255}; }

} // namespace

TEST_F(CreatureDrawTest, EachPatternDrawsItsBodyThenTheFourMasksMultiplied)
{
    const auto drawn = recordForeground([&] { m_creature->draw(Point(100, 100), true, nullptr); });
    ASSERT_EQ(drawn.size(), 5u);
    EXPECT_EQ(drawn[0].mode, CompositionMode::Normal);
    EXPECT_EQ(drawn[0].color, Color::white);
    // Layers 4, 1, 2 and 3 in the head, body, legs and feet colours.
    const Outfit& outfit = m_creature->getOutfit();
    const std::vector<Color> masks = {outfit.getHeadColor(), outfit.getBodyColor(), outfit.getLegsColor(),
                                      outfit.getFeetColor()};
    for (size_t i = 0; i < masks.size(); ++i) {
        EXPECT_EQ(drawn[i + 1].mode, CompositionMode::Multiply) << i;
        EXPECT_EQ(drawn[i + 1].color, masks[i]) << i;
    }

    // Without outfit colours the four masks are left out and the body alone remains.
    m_creature->setDrawOutfitColor(false);
    EXPECT_EQ(recordForeground([&] { m_creature->draw(Point(100, 100), true, nullptr); }).size(), 1u);
}

TEST_F(CreatureDrawTest, AMarkedCreatureGetsASecondPassInItsColourWithoutMasks)
{
    m_creature->setMarkColor(Color::red);
    const auto drawn = recordForeground([&] { m_creature->draw(Point(100, 100), true, nullptr); });
    // The body, its four masks and one mark pass make six. The mark comes last and covers the same
    // rectangle as the body.
    ASSERT_EQ(drawn.size(), 6u);
    EXPECT_EQ(drawn[5].mode, CompositionMode::Normal);
    EXPECT_EQ(drawn[5].rect, drawn[0].rect);
    EXPECT_NE(drawn[5].color, Color::white);
}

// The mark pass paints the outfit's visible texels in the blinking mark
// colour (blue at its brightest, alpha 0.6) instead of tinting its body.
TEST_F(CreatureDrawTest, TheMarkPassPaintsTheOutfitInTheMarkColour)
{
    // Masks would tint the body and upset the blend expected below, so they are off.
    m_creature->setDrawOutfitColor(false);
    m_creature->setMarkColor(Color::blue);
    // The mark's strength changes with time. A fixed clock makes both frames and the expected
    // colour repeatable.
    g_clock.setMicros(5'000'000);
    for (int frame = 0; frame < 2; ++frame) {
        drawFrame([&] {
            g_drawPool.addFilledRect(Rect(0, 0, m_window.width(), m_window.height()), Color(0, 0, 0));
            m_creature->draw(Point(100, 100), true, nullptr);
            // A draw after the creature's is no longer masked.
            g_drawPool.addFilledRect(Rect(0, 0, 8, 8), Color(0, 200, 0));
        });
    }
    g_clock.update();
    // The body (200, 150, 100) × 0.4 + (0, 0, 255) × 0.6.
    EXPECT_TRUE(rgbaNear(windowPixel(Point(110, 103)), {80, 60, 193, 255}));
    // One pixel left of the drawing the background must stay black, so the mark has not spilled
    // past the outfit.
    EXPECT_TRUE(rgbaNear(windowPixel(Point(99, 110)), {0, 0, 0, 255}));
    EXPECT_TRUE(rgbaNear(windowPixel(Point(4, 4)), {0, 200, 0, 255}));
}

TEST_F(CreatureDrawTest, AddonsChooseThePatternRowsAndAMountThePatternZ)
{
    loadPatternSet();
    Outfit outfit;
    outfit.setLookType(1);
    // Row 0 is drawn in each case, and each addon bit adds one row: addons 2 has just the second
    // bit set, so rows 0 and 2 appear, 4 and 12 wide.
    const struct
    {
        uint8_t addons;
        uint16_t mount;
        std::vector<int> widths;
    } cases[] = {
        {0, 0, {4}},
        {2, 0, {4, 12}},
        {3, 0, {4, 8, 12}},
        {1, 2, {30, 16, 20}}, // the mount at z 0, then the rider's rows at z 1
    };
    for (const auto& c : cases) {
        outfit.setAddons(c.addons);
        outfit.setMount(c.mount);
        m_creature->setOutfit(outfit);
        EXPECT_EQ(bodyWidths(), c.widths) << int(c.addons) << " " << c.mount;
    }
}

TEST_F(CreatureDrawTest, TheDeadStayOnScreenOnlyBeforeVersion1273OrAsHiddenType)
{
    m_creature->setHealthPercent(0);
    // The creature stays dead through all rows while version and type vary. The first two differ
    // in version alone and the last two in type alone, so each row pair tests one condition.
    const struct
    {
        uint16_t version;
        uint8_t type;
        bool drawn;
    } cases[] = {
        {1272, Creature::TypeMonster, true},
        {1273, Creature::TypeMonster, false},
        {1273, Creature::TypeHidden, true},
    };
    for (const auto& c : cases) {
        g_gameFeatures.setClientVersion(0);
        g_gameFeatures.setClientVersion(c.version);
        m_creature->setType(c.type);
        EXPECT_EQ(!recordForeground([&] { m_creature->draw(Point(100, 100), true, nullptr); }).empty(), c.drawn)
            << c.version << " " << int(c.type);
    }
}

TEST_F(CreatureDrawTest, TheSyntheticOutfitShowsItsFourColoursOnScreen)
{
    for (int frame = 0; frame < 2; ++frame) {
        drawFrame([&] {
            g_drawPool.addFilledRect(Rect(0, 0, m_window.width(), m_window.height()), Color(0, 0, 0));
            m_creature->draw(Point(100, 100), true, nullptr);
        });
    }
    // The body multiplied by each mask's colour: the red quarter takes the
    // body colour, green the legs, blue the feet and
    // yellow the head.
    const Outfit& outfit = m_creature->getOutfit();
    // The four points lie 8 pixels apart in one column, one in each colour band of the body. Each
    // shows a single mask colour, so the other three masks must leave that band untouched.
    EXPECT_TRUE(rgbaNear(windowPixel(Point(110, 103)), bodyTimes(outfit.getBodyColor())));
    EXPECT_TRUE(rgbaNear(windowPixel(Point(110, 111)), bodyTimes(outfit.getLegsColor())));
    EXPECT_TRUE(rgbaNear(windowPixel(Point(110, 119)), bodyTimes(outfit.getFeetColor())));
    EXPECT_TRUE(rgbaNear(windowPixel(Point(110, 127)), bodyTimes(outfit.getHeadColor())));
    EXPECT_TRUE(rgbaNear(windowPixel(Point(99, 110)), {0, 0, 0, 255}));
}

namespace {

struct LightRecorder : LightReceiver
{
    // Keeps position and light in the order they arrive and ignores the float, so nothing here
    // checks that value.
    void addLightSource(const Point& center, const Light& light, float) override { lights.push_back({center, light}); }
    std::vector<std::pair<Point, Light>> lights;
};

} // namespace

TEST_F(CreatureDrawTest, LightShinesFromTheTilesMiddleAndThePlayerSeesInTheDark)
{
    // The light has intensity 5 and colour 100. It is expected half a tile in from the drawing
    // position: 100 + 16 = 116 on both axes.
    m_creature->setLight({5, 100});
    LightRecorder recorder; // the recording draws twice: the first is read
    recordForeground([&] { m_creature->drawLight(Point(100, 100), &recorder); });
    ASSERT_FALSE(recorder.lights.empty());
    EXPECT_EQ(recorder.lights.front().first, Point(116, 116));
    EXPECT_EQ(recorder.lights.front().second.intensity, 5);

    // In a dark world the local player gets the least light there is.
    const auto player = std::make_shared<LocalPlayer>();
    Outfit outfit;
    outfit.setLookType(assetgen::SyntheticSet::Outfit);
    player->setOutfit(outfit, false);
    player->setPosition({100, 100, 7});
    // The creature's entries must go first, or front() would still return its light and not the
    // player's.
    recorder.lights.clear();
    recordForeground([&] { player->drawLight(Point(0, 0), &recorder); });
    ASSERT_FALSE(recorder.lights.empty());
    EXPECT_EQ(recorder.lights.front().second.intensity, 2);
    EXPECT_EQ(recorder.lights.front().second.color, 215);
}

TEST_F(CreatureDrawTest, ABounceTooLowForAPeriodLiftsByItsMinimum)
{
    const auto firstBody = [&] {
        // At a scale of 0.25 the minimum of 4 becomes one pixel. The period, 2 x 1 x 0.25 = 0.5,
        // has no integer part, so the lift does not depend on the time of the draw.
        const auto drawn = recordForeground([&] { m_creature->draw(Point(100, 100), true, nullptr); }, 0.25f);
        return drawn.empty() ? Rect() : drawn.front().rect;
    };
    const Rect still = firstBody();
    // A height of 1 at a quarter's scale has no whole period.
    m_creature->setBounce(4, 1, 100);
    const Rect lifted = firstBody();
    EXPECT_EQ(lifted.topLeft(), still.topLeft() - Point(1, 1));
}

TEST_F(CreatureDrawTest, AScaleFactorGrowsTheDrawingAboutItsMiddle)
{
    const auto body = [&] { return recordForeground([&] { m_creature->draw(Point(100, 100), true, nullptr); }).front().rect; };
    const Rect plain = body();
    // With 0 as the second argument the new factor is in full effect at the very next draw.
    m_creature->setScaleFactor(1.f, 0);
    EXPECT_EQ(body(), plain) << "a factor of 100 percent scales nothing";
    m_creature->setScaleFactor(2.f, 0);
    const Rect grown = body();
    // The tile's middle at 116 stays fixed. A body starting 3 pixels into the tile at 103 would
    // start at 84 + 2 x 3 = 90 when doubled, which is 26 left of the middle where it was 13
    // before.
    EXPECT_EQ(grown.width(), 2 * plain.width());
    // Moved up and left by half a tile, as the scale grew by 1.
    EXPECT_EQ(grown.topLeft(), Point(100 - 16, 100 - 16) + (plain.topLeft() - Point(100, 100)) * 2);
}

TEST_F(CreatureDrawTest, PaperdollsGoUnderAndOverTheOutfit)
{
    const auto doll = [](uint16_t id, bool onTop) {
        auto paperdoll = std::make_shared<Paperdoll>(id, assetgen::SyntheticSet::Outfit);
        paperdoll->setThingType(g_things.getThingType(assetgen::SyntheticSet::Outfit, ThingCategoryCreature));
        paperdoll->setOnTop(onTop);
        // Offsets are subtracted when drawing, so a negative one shifts to the right: doll 1 by 40
        // and doll 2 by 80. That tells the three otherwise equal bodies apart.
        paperdoll->setOffset(static_cast<int16_t>(-40 * id), 0);
        return paperdoll;
    };
    m_creature->setDrawOutfitColor(false);
    // The doll on top is attached first, so the order expected below cannot come from the order of
    // attaching.
    m_creature->attachPaperdoll(doll(1, true));
    m_creature->attachPaperdoll(doll(2, false));
    const auto drawn = recordedBodies(recordForeground([&] { m_creature->draw(Point(100, 100), true, nullptr); }));
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].rect.left() - drawn[1].rect.left(), 80) << "the one below first";
    EXPECT_EQ(drawn[2].rect.left() - drawn[1].rect.left(), 40) << "the one on top last";
}

TEST_F(CreatureDrawTest, TheExactSizeIsAtLeastATileAndKeptUntilTheOutfitChanges)
{
    EXPECT_EQ(m_creature->getExactSize(), 32);
    Outfit outfit = m_creature->getOutfit();
    // An item look is chosen by its category and its own id field, with the creature look type
    // cleared to 0. The size is one tile, 32, before and after the change.
    outfit.setLookType(0);
    outfit.setCategory(ThingCategoryItem);
    outfit.setItemLookType(assetgen::SyntheticSet::Item);
    m_creature->setOutfit(outfit);
    EXPECT_EQ(m_creature->getExactSize(), 32);
}

TEST_F(CreatureDrawTest, AnEffectLookShowsItsMiddlePhasesOnly)
{
    Outfit outfit;
    outfit.setCategory(ThingCategoryEffect);
    outfit.setItemLookType(assetgen::SyntheticSet::Effect);
    m_creature->setOutfit(outfit);
    // Two phases, yellow then orange: without its first one it stays orange.
    for (int frame = 0; frame < 2; ++frame) {
        drawFrame([&] {
            g_drawPool.addFilledRect(Rect(0, 0, m_window.width(), m_window.height()), Color(0, 0, 0));
            m_creature->draw(Point(100, 100), true, nullptr);
        });
    }
    // An effect look is drawn 8 pixels up and left of its position, so the middle of its tile is
    // at 108 on both axes.
    const Point middle(100 - 8 + 16, 100 - 8 + 16);
    const auto pixel = windowPixel(middle);
    // High red shows that something was drawn over the black background; the green channel then
    // separates orange from yellow.
    EXPECT_GT(pixel[0], 200) << int(pixel[0]);
    EXPECT_LT(pixel[1], 200) << "orange, not yellow: " << int(pixel[1]);
}

TEST_F(CreatureDrawTest, AWidgetPictureFillsItsRectangleThroughAFrameBuffer)
{
    for (int frame = 0; frame < 2; ++frame) {
        drawFrame([&] {
            g_drawPool.addFilledRect(Rect(0, 0, m_window.width(), m_window.height()), Color(0, 0, 0));
            // Two tiles square, the outfit in the bottom-right one, shown
            // at twice its size.
            m_creature->drawInWidget(Rect(300, 100, 128, 128), 0, false);
        });
    }
    // At twice the size, (20, 6) inside the bottom-right tile is the outfit's texel (10, 3). That
    // is the one seen at (110, 103) in a plain draw, so it takes the body colour.
    const GLTest::Rgba top = bodyTimes(m_creature->getOutfit().getBodyColor());
    EXPECT_TRUE(rgbaNear(windowPixel(Point(300 + 64 + 20, 100 + 64 + 6)), top));
    // This point lies in the empty top-left tile: the picture must leave the background visible
    // where nothing was drawn.
    EXPECT_TRUE(rgbaNear(windowPixel(Point(300 + 20, 100 + 20)), {0, 0, 0, 255}));
}
