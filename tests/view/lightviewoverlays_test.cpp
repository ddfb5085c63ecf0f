// The map view's overlay pools: creature information over the creatures of
// the camera floor, the static, animated and tile texts of the foreground
// pool at their scales, and the list of tiles with texts.
#include <memory>
#include <vector>

#include "events/eventdispatcher.h"
#include "graphics/drawpoolmanager.h"
#include "world/gametextfonts.h"
#include "graphics/gltest.h"
#include "graphics/poolquads.h"
#include "graphics/texturemanager.h"
#include "mapviewfixture.h"
#include "ui/uimanager.h"
#include "view/uimap.h"
#include "world/animatedtext.h"
#include "world/creature.h"
#include "world/statictext.h"
#include "world/textsources.h"

namespace {

using namespace poolquads;

using mapviewfixture::Roof;
// The centre of the ground field; the tests give tiles, creatures and roofs as offsets from it on
// floors 7 and 6.
const Position Camera(100, 100, 7);
const Color Black(0, 0, 0);

using OverlaysBase = WithDrawPools<MapViewFixture<GLTest>, DrawPoolType::CREATURE_INFORMATION>;

// Records the overlay pools as lists of quads, so that a test compares rectangles and colours
// instead of pixels. Where the place of a text matters, the expected quads come from drawing the
// same text by hand at a known point. The ground laid on floor 7 gives the tests real tiles to put
// things and texts on.
class MapOverlaysTest : public OverlaysBase
{
protected:
    void SetUp() override
    {
        OverlaysBase::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The static is initialised on the first pass only, so the comma expression runs init once
        // per process, however many tests are set up.
        static const bool s_drawDispatcher = (g_drawDispatcher.init(), true);
        (void)s_drawDispatcher;
        ASSERT_TRUE(useCellsForGameTexts(m_dir));
        mapviewfixture::writeLightTypes(m_dir.file("lights.dat"));
        ASSERT_TRUE(g_things.loadDat("lights.dat"));
        m_view->setCameraPosition(Camera);
        layGrounds(Camera, 7, {7});
    }
    void TearDown() override
    {
        if (IsSkipped())
            return;
        // The scale functions sit in a global: left set, the factor of 2 from one test would carry
        // over into the next.
        g_textSources = {};
        // Both queues are drained before the fonts and textures go, so that an event queued by
        // this test does not run in a later one.
        g_drawDispatcher.poll();
        g_dispatcher.poll();
        g_gameConfig.terminate();
        g_fonts.clearFonts();
        g_textures.clearCache();
        OverlaysBase::TearDown();
    }

    // Lays the creature on its tile and registers it with the map as well, which are two separate
    // steps. Tests with two creatures give them different ids.
    static CreaturePtr addCreature(const Position& at, uint32_t id)
    {
        const CreaturePtr creature = Creature::create();
        creature->setId(id);
        creature->setName("Rat");
        creature->setHealthPercent(100);
        g_map.addThing(creature, at);
        g_map.addCreature(creature);
        return creature;
    }
    // Rebuilds the visible tiles first, so that a creature or roof the test has just laid or moved
    // counts in the recording.
    std::vector<Quad> information()
    {
        m_view->updateVisibleTiles();
        return record(DrawPoolType::CREATURE_INFORMATION, [&] { m_view->drawCreatureInformation(); });
    }
    // Leaves the visible tiles as they are; a test calls updateVisibleTiles itself beforehand.
    std::vector<Quad> foreground(const Rect& rect)
    {
        return record(DrawPoolType::FOREGROUND_MAP, [&] { m_view->drawForeground(rect); });
    }
    void drawSettings(bool names, bool bars, bool mana, bool harmony)
    {
        m_view->setDrawNames(names);
        m_view->setDrawHealthBars(bars);
        m_view->setDrawManaBar(mana);
        m_view->setDrawHarmony(harmony);
    }
};

TEST_F(MapOverlaysTest, CreatureInformationFollowsTheViewsSwitchesAndItsBox)
{
    const CreaturePtr rat = addCreature(Position(101, 100, 7), 1);
    const Color fill = rat->getInformationColor();

    drawSettings(true, true, false, false);
    std::vector<Quad> quads = information();
    EXPECT_EQ(filled(quads, Black).size(), 1u);
    EXPECT_TRUE(glyphBox(quads, fill).isValid());

    // Only the name goes. The bar keeps its one black quad, and glyphBox finds no text in the
    // creature's colour.
    drawSettings(false, true, false, false);
    quads = information();
    EXPECT_EQ(filled(quads, Black).size(), 1u);
    EXPECT_FALSE(glyphBox(quads, fill).isValid());

    drawSettings(false, false, false, false);
    EXPECT_TRUE(information().empty());

    // One column beyond the box of the view's aware range.
    drawSettings(true, true, false, false);
    // The last column drawn is right - 2, and right - 1 is the first left out. Were right 9, the
    // creature would show nothing at x 108 and its bar at x 107.
    const ViewRange& range = m_view->getPlacement().awareRange;
    g_map.removeThing(rat);
    g_map.addThing(rat, Position(Camera.x + range.right - 1, 100, 7));
    EXPECT_TRUE(information().empty());
    g_map.removeThing(rat);
    g_map.addThing(rat, Position(Camera.x + range.right - 2, 100, 7));
    EXPECT_EQ(filled(information(), Black).size(), 1u);
}

TEST_F(MapOverlaysTest, UnderARoofNearTheCameraAlwaysTransparentFloorsUncoverACreature)
{
    const CreaturePtr near = addCreature(Position(102, 100, 7), 1);
    const CreaturePtr far = addCreature(Position(105, 100, 7), 2);
    // A tile one floor up covers the tile one less in x and y, so (103, 101, 6) hides (102, 100,
    // 7) and (106, 101, 6) hides (105, 100, 7).
    lay(Roof, Position(103, 101, 6));
    lay(Roof, Position(106, 101, 6));

    information();
    EXPECT_TRUE(near->isCovered());
    EXPECT_TRUE(far->isCovered());

    // The creatures stand 2 and 5 tiles from the camera, on either side of the range within which
    // this mode sees through a roof.
    m_view->setFloorViewMode(Kvn::FloorViewModeAlwaysTransparent);
    information();
    EXPECT_FALSE(near->isCovered());
    EXPECT_TRUE(far->isCovered()) << "beyond the transparent range";
}

TEST_F(MapOverlaysTest, TextsAreDrawnAtTheirWidgetPointsStaticOnesDividedByTheirScale)
{
    const Rect rect(16, 44, 800, 600);
    const Position at(104, 102, 7);
    m_view->updateVisibleTiles();
    ASSERT_EQ(m_view->toWidgetPoint(at, rect), Point(400, 300));

    auto bubble = std::make_shared<StaticText>();
    ASSERT_TRUE(bubble->addMessage("Rat", 1, "squeak"));
    g_map.addStaticText(bubble, at);
    auto number = std::make_shared<AnimatedText>("35", 180);
    g_map.addAnimatedText(number, at);
    g_drawDispatcher.poll();
    ASSERT_EQ(g_map.getStaticTexts().size(), 1u);
    ASSERT_EQ(g_map.getAnimatedTexts().size(), 1u);

    g_textSources.staticTextScale = [] { return 2.0f; };
    g_textSources.animatedTextScale = [] { return 2.0f; };
    const std::vector<Quad> drawn = foreground(rect);
    // Both texts are recorded under a pool scale of 2. The bubble gets the widget point divided by
    // it, 400 / 2 = 200 and 300 / 2 = 150, while the number gets (400, 300) undivided.
    const std::vector<Quad> expected = record(DrawPoolType::FOREGROUND_MAP, [&] {
        g_drawPool.scale(2.0f);
        bubble->drawText(Point(200, 150), rect);
        number->drawText(Point(400, 300), rect);
    });
    // Two empty recordings would match without proving anything, and the sizes must agree before
    // the loop indexes both. Comparing by index also fixes the order: static texts first, then
    // animated ones.
    ASSERT_FALSE(drawn.empty());
    ASSERT_EQ(drawn.size(), expected.size());
    for (size_t i = 0; i < drawn.size(); ++i)
        EXPECT_EQ(drawn[i].rect, expected[i].rect) << i;
}

TEST_F(MapOverlaysTest, ATilesTextsHangFivePixelsBelowItsWidgetPoint)
{
    const Rect rect(0, 0, 800, 600);
    const TilePtr tile = g_map.getTile(Position(104, 102, 7));
    ASSERT_TRUE(tile);
    tile->setText("sign", Color::blue);
    m_view->addForegroundTile(tile);
    m_view->updateVisibleTiles();
    const Point at = m_view->toWidgetPoint(tile->getPosition(), rect);
    const std::vector<Quad> drawn = foreground(rect);
    // The tile draws its own text here, so the comparison depends on the offset of 5 alone and not
    // on the font's measures.
    const std::vector<Quad> expected =
        record(DrawPoolType::FOREGROUND_MAP, [&] { tile->drawTexts(Point(at.x, at.y + 5)); });
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(glyphBox(drawn, Color::blue), glyphBox(expected, Color::blue));
}

TEST_F(MapOverlaysTest, TheListOfTilesWithTextsHoldsEachOnceInOrder)
{
    const TilePtr a = g_map.getTile(Position(100, 100, 7));
    const TilePtr b = g_map.getTile(Position(101, 100, 7));
    const TilePtr c = g_map.getTile(Position(102, 100, 7));
    // The second a neither adds an entry nor moves the first one, so the list reads a, b, c.
    for (const TilePtr& tile : {a, b, a, c})
        m_view->addForegroundTile(tile);
    EXPECT_EQ(m_view->getForegroundTiles(), (std::vector<TilePtr>{a, b, c}));
    // This tile was never added; removing it must leave the list alone.
    m_view->removeForegroundTile(g_map.getTile(Position(103, 100, 7)));
    m_view->removeForegroundTile(b);
    EXPECT_EQ(m_view->getForegroundTiles(), (std::vector<TilePtr>{a, c}));
    m_view->clearForegroundTiles();
    EXPECT_TRUE(m_view->getForegroundTiles().empty());
}

TEST_F(MapOverlaysTest, OnlyTheGameMapWidgetsViewTakesTheTilesTheMapHandsOver)
{
    g_ui.init();
    const auto widget = std::make_shared<UIMap>();
    widget->setId("gameMapPanel");
    g_ui.getRootWidget()->addChild(widget);
    const TilePtr tile = g_map.getTile(Position(100, 100, 7));
    // Registered with the map like the widget's view, m_view still gets no tile, so being
    // registered is not enough: the view has to belong to the widget with this id.
    g_map.addMapView(m_view);
    g_map.addForegroundTile(tile);
    EXPECT_EQ(widget->getMapView()->getForegroundTiles(), std::vector<TilePtr>{tile});
    EXPECT_TRUE(m_view->getForegroundTiles().empty());
    // The checks above do not end the test when they fail, so this cleanup of the global map and
    // interface still runs.
    g_map.removeMapView(m_view);
    widget->destroy();
    g_ui.terminate();
}

} // namespace
