// The map widget on the test window: the map pool drawn from its view and
// read back, the map rect in the widget, and the mouse over it.
#include <GL/glew.h>

#include <limits>
#include <vector>

#include "common/logcapture.h"
#include "core/clock.h"
#include "events/eventdispatcher.h"
#include "uimapdrawtest.h"
#include "world/creature.h"

namespace {

using Set = assetgen::SyntheticSet;

TEST_F(UIMapDrawTest, TheMapShowsItsTilesInsideABlackOutline)
{
    const Position camera(100, 100, 7);
    layField(camera, 9);
    lay(Set::Wall, Position(102, 100, 7));
    lay(Set::Item, Position(99, 101, 7));
    m_map->setCameraPosition(camera);
    mapFrames();

    EXPECT_EQ(m_map->getMapRect(), Rect(60, 1, 480, 352));
    EXPECT_EQ(tilePixel(0, 0), GroundColour);
    EXPECT_EQ(tilePixel(-7, -5), GroundColour) << "the top-left tile shown";
    EXPECT_EQ(tilePixel(7, 5, 30), GroundColour) << "the bottom-right tile shown";
    // The wall is drawn 8 pixels up and left of its tile.
    EXPECT_EQ(tilePixel(2, 0, 2), WallColour);
    EXPECT_EQ(tilePixel(2, 0, 28), GroundColour);
    EXPECT_EQ(tilePixel(-1, 1), ItemColour);
    // The outline round the map rect, the widget's background beyond it.
    EXPECT_EQ(pixel(59, 100), Black);
    EXPECT_EQ(pixel(540, 100), Black);
    EXPECT_EQ(pixel(30, 100), Blue);
    EXPECT_EQ(pixel(570, 100), Blue);
}

// The map's tiles drawn again from the records of their last draws show
// every pixel as when they are drawn afresh (after any item's look changed,
// which no record holds over), with a creature whose tile is drawn
// afresh each time among them.
TEST_F(UIMapDrawTest, TilesDrawnFromTheirRecordsShowEveryPixelAsDrawnAfresh)
{
    g_lua.registerClass<Thing>();
    g_lua.registerClass<Creature, Thing>();
    const Position camera(100, 100, 7);
    layField(camera, 9);
    layField(Position(101, 101, 6), 2);
    for (int x = -6; x <= 6; x += 3) {
        lay(Set::Wall, Position(100 + x, 99, 7));
        lay(Set::Item, Position(100 + x, 102, 7));
        lay(Set::Lamp, Position(101 + x, 102, 7));
    }
    const auto creature = std::make_shared<Creature>();
    g_map.addThing(creature, Position(98, 101, 7));
    m_map->setCameraPosition(camera);
    const auto picture = [&] {
        const Rect area = m_map->getMapRect();
        std::vector<uint8_t> pixels(size_t(area.width()) * area.height() * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(area.left(), m_window.height() - 1 - area.bottom(), area.width(), area.height(), GL_RGBA,
                     GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    // Each frame's recording is drawn, though it hashes as the one before.
    const auto frame = [&] {
        g_drawPool.get(DrawPoolType::MAP)->repaint();
        mapFrame();
        return picture();
    };
    // The first frames build the textures and place them in the atlas.
    frame();
    frame();
    const auto recorded = frame();
    ItemPtr item = Item::create(Set::Item);
    item->setColor(Color::white);
    const auto fresh = frame();
    EXPECT_TRUE(recorded == fresh);
    EXPECT_TRUE(frame() == fresh);
    EXPECT_EQ(tilePixel(0, 0), GroundColour);
}

TEST_F(UIMapDrawTest, AFloorBelowTheCameraShowsATileRightAndDown)
{
    const Position camera(100, 100, 8);
    lay(Set::Ground, Position(100, 100, 9));
    lay(Set::Item, Position(100, 100, 8));
    m_map->setCameraPosition(camera);
    mapFrames();
    EXPECT_EQ(tilePixel(0, 0), ItemColour);
    EXPECT_EQ(tilePixel(1, 1), GroundColour);
    EXPECT_EQ(tilePixel(1, 0), Black) << "nothing else: the map is cleared to black";
}

// A followed creature's step east scrolls the picture by its walk and ends
// a tile further west.
TEST_F(UIMapDrawTest, AStepEastOfTheFollowedCreatureMovesThePictureATileWest)
{
    g_lua.registerClass<Thing>();
    g_lua.registerClass<Creature, Thing>();
    layField(Position(100, 100, 7), 9);
    lay(Set::Item, Position(97, 98, 7));
    const auto walker = std::make_shared<Creature>();
    walker->setSpeed(200);
    g_map.addThing(walker, Position(100, 100, 7));
    m_map->followCreature(walker);
    mapFrames();
    EXPECT_EQ(tilePixel(-3, -2), ItemColour);

    int64_t now = g_clock.millis();
    ASSERT_TRUE(g_map.removeThing(walker));
    walker->allowAppearWalk();
    g_map.addThing(walker, Position(101, 100, 7));
    EXPECT_EQ(m_map->getCameraPosition(), Position(101, 100, 7));
    ASSERT_TRUE(walker->isWalking());
    // Half way the picture stands between the two tiles.
    bool between = false;
    for (int step = 0; step < 100 && walker->isWalking(); ++step) {
        now += 20;
        g_clock.setMicros(now * 1000);
        g_dispatcher.poll();
        mapFrame();
        between = between || (tilePixel(-3, -2, 2) == ItemColour && tilePixel(-4, -2, 30) == ItemColour);
    }
    EXPECT_FALSE(walker->isWalking());
    EXPECT_TRUE(between) << "the pile seen across two tiles while the camera walks";
    mapFrames();
    EXPECT_EQ(tilePixel(-4, -2), ItemColour);
    EXPECT_EQ(tilePixel(-3, -2), GroundColour);
}

TEST_F(UIMapDrawTest, TheRangeIsTheAwareBoxOnTheCameraFloor)
{
    m_map->setCameraPosition(Position(100, 100, 7));
    const struct
    {
        Position at;
        bool inRange;
    } cases[] = {
        {Position(93, 95, 7), true},   {Position(107, 105, 7), true}, {Position(92, 100, 7), false},
        {Position(108, 100, 7), false}, {Position(100, 94, 7), false}, {Position(100, 106, 7), false},
        {Position(100, 100, 6), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_map->isInRange(c.at), c.inRange) << c.at.toString();
}

// Lua may put the camera anywhere a position holds: at the 32-bit edges the
// box round it must not wrap.
TEST_F(UIMapDrawTest, TheRangeAtTheEdgesOfPositionsDoesNotWrap)
{
    constexpr int32_t Largest = std::numeric_limits<int32_t>::max();
    constexpr int32_t Smallest = std::numeric_limits<int32_t>::min();
    const struct
    {
        Position camera;
        Position at;
        bool inRange;
    } cases[] = {
        {Position(Largest, Largest, 7), Position(Largest, Largest, 7), true},
        {Position(Largest, Largest, 7), Position(Largest - 7, Largest - 5, 7), true},
        {Position(Largest, Largest, 7), Position(Smallest, Smallest, 7), false},
        {Position(Smallest, Smallest, 7), Position(Smallest, Smallest, 7), true},
        {Position(Smallest, Smallest, 7), Position(Largest, Largest, 7), false},
    };
    for (const auto& c : cases) {
        m_map->setCameraPosition(c.camera);
        EXPECT_EQ(m_map->isInRange(c.at), c.inRange) << c.camera.toString() << " " << c.at.toString();
    }
}

TEST_F(UIMapDrawTest, TheMapRectKeepsTheRatioCentredInTheWidget)
{
    const struct
    {
        Rect widget;
        Rect map;
    } cases[] = {
        // 15 x 11 tiles: a wide widget gets a narrower map rect.
        {Rect(0, 0, 602, 354), Rect(61, 1, 480, 352)},
        // A tall one a shorter map rect, centred vertically.
        {Rect(0, 0, 482, 602), Rect(1, 125, 480, 352)},
    };
    for (const auto& c : cases) {
        resize(c.widget);
        EXPECT_EQ(m_map->getMapRect(), c.map) << c.widget.width() << " x " << c.widget.height();
        EXPECT_EQ(m_map->getScaledMapRect(), c.map);
    }
    m_map->setLimitVisibleDimension(false);
    m_map->setKeepAspectRatio(false);
    resize(Rect(0, 0, 602, 354));
    EXPECT_EQ(m_map->getMapRect(), Rect(1, 1, 600, 352));
    // Without the ratio the view follows the rect: 11 rows of 600 / 352.
    EXPECT_EQ(m_map->getVisibleDimension(), Size(19, 11));
}

// Lua may give any visible dimension; the ratio it leaves makes zoom x ratio
// reach past 32 bits.
TEST_F(UIMapDrawTest, AHugeRatioFitsTheMapRectToTheWidgetWidth)
{
    resize(Rect(0, 0, 602, 354));
    {
        LogCapture log;
        m_map->setVisibleDimension(Size(1 << 30, 1));
    }
    EXPECT_EQ(m_map->getMapRect().width(), 600);
    EXPECT_EQ(m_map->getMapRect().height(), 0);
    EXPECT_EQ(m_map->getMapRect().left(), 1);
}

TEST_F(UIMapDrawTest, WindowPointsMapToTheTilesUnderThem)
{
    const Position camera(100, 100, 7);
    layField(camera, 9);
    m_map->setCameraPosition(camera);
    mapFrame();
    const MapViewPtr& view = m_map->getMapView();
    EXPECT_EQ(view->getPlacement().horizontalStretch, 1.0f);
    EXPECT_EQ(view->getPosition(m_map->getMapRect().center()), camera);
    EXPECT_EQ(view->getPosition(Point(CameraLeft + 32 * 3, CameraTop - 32)), Position(103, 99, 7));
    EXPECT_EQ(view->getPosition(Point(60, 1)), Position(93, 95, 7)) << "the rect's left edge";
    EXPECT_EQ(view->getPosition(Point(59, 1)), Position()) << "one pixel left of it";
    EXPECT_EQ(m_map->getTile(m_map->getMapRect().center()), g_map.getTile(camera));

    // Twice as wide as high: the whole width, half of it high.
    EXPECT_EQ(view->calcSourceRect(Size(200, 100)), Rect(32, 32 + (352 - 240) / 2, 480, 240));
}

TEST_F(UIMapDrawTest, AMoveOverNoPositionEndsBeforeLua)
{
    m_map->setCameraPosition(Position(100, 100, 7));
    mapFrame();
    g_lua.pushObject(m_map);
    g_lua.setGlobal("map");
    g_lua.runBuffer("moves = 0 function map.onMouseMove(self) moves = moves + 1 end", "=map");
    UIWidget& widget = *m_map;
    EXPECT_FALSE(widget.onMouseMove(Point(30, 100), Point(1, 0))) << "the widget's margin";
    g_lua.evaluateExpression("moves");
    EXPECT_EQ(g_lua.popValue<int>(), 0);
    widget.onMouseMove(Point(CameraLeft + 40, CameraTop + 5), Point(1, 0));
    g_lua.evaluateExpression("moves");
    EXPECT_EQ(g_lua.popValue<int>(), 1);
    EXPECT_EQ(m_map->getMapView()->getHoverPosition(), Position(101, 100, 7));
    g_lua.runBuffer("map = nil", "=map");
}

TEST_F(UIMapDrawTest, TheMapPictureGoesWithItsWidgetAndLetsGoOfTheView)
{
    // The widget and the map hold the view before any frame.
    const long owners = m_map->getMapView().use_count();
    const Position camera(100, 100, 7);
    layField(camera, 9);
    m_map->setCameraPosition(camera);
    mapFrames();
    ASSERT_EQ(tilePixel(0, 0), GroundColour);
    // A frame recorded but not yet drawn when the widget goes.
    m_map->updateMapRect();
    m_map->draw(DrawPoolType::MAP);

    const std::weak_ptr<MapView> view = m_map->getMapView();
    m_map->destroy();
    m_map.reset();
    g_mainDispatcher.poll();
    drawFrame();
    EXPECT_EQ(tilePixel(0, 0), Black) << "the last picture stays";
    EXPECT_EQ(tilePixel(-7, -5), Black);
    EXPECT_EQ(view.use_count(), owners) << "the map pool's draw hooks and frames hold the view";

    // The next widget's frames show again.
    m_map = addWidget<UIMap>();
    resize(Rect(0, 0, 600, 354));
    m_map->setCameraPosition(camera);
    mapFrames();
    EXPECT_EQ(tilePixel(0, 0), GroundColour);
}

} // namespace
