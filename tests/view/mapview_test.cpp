// The map view's geometry, zoom, camera and floors, without a window.
#include <gtest/gtest.h>

#include <limits>

#include "common/logcapture.h"
#include "mapviewfixture.h"
#include "world/creature.h"

namespace {

using mapviewfixture::Ground;
using MapViewTest = MapViewTilesTest;

// Sets a size, mode, camera or floor on the view the fixture makes and reads the outcome back
// through the getters. Tests about floors lay tiles in the global map first and then call
// updateVisibleTiles, the step that collects them into the lists per floor. The view is new for
// each test, but the map and the setup are globals, so a test that changes more than the teardown
// resets has to put it back itself.
TEST_F(MapViewTest, ANewViewShowsFifteenByElevenTilesOfThirtyTwoPixels)
{
    EXPECT_EQ(m_view->getVisibleDimension(), Size(15, 11));
    // The drawn area is three tiles larger than the visible one each way: 15 + 3 by 11 + 3. At 32
    // pixels a tile that makes 576 by 448. The aware range spans the same cells, 8 + 1 + 9 = 18
    // across and 6 + 1 + 7 = 14 down.
    EXPECT_EQ(m_view->getDrawDimension(), Size(18, 14));
    EXPECT_EQ(m_view->getVirtualCenterOffset(), Point(8, 6));
    EXPECT_EQ(m_view->getTileSize(), 32);
    EXPECT_EQ(m_view->getFrameBufferRect(), Rect(0, 0, 576, 448));
    EXPECT_EQ(m_view->getPlacement().awareRange, (ViewRange{8, 6, 9, 7}));
    // Left and right shrink by one for no direction.
    EXPECT_EQ(m_view->getViewport(), (ViewRange{8, 6, 8, 6}));
}

TEST_F(MapViewTest, RefusedDimensionsSayWhyAndChangeNothing)
{
    // With the limit on, a size beyond the aware range is refused without a message, so the
    // zoom-out row would find none.
    m_view->setLimitVisibleDimension(false);
    const struct
    {
        Size dimension;
        const char* message;
    } cases[] = {
        {Size(15, 11), ""},
        {Size(14, 11), "visible dimension must be odd"},
        {Size(-3, 5), "visible dimension must be odd"},
        {Size(1, 11), "reach max zoom in"},
        // 3233 tiles halve six times to a tile of half a pixel: 0.
        {Size(3233, 11), "reached max zoom out"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        m_view->setVisibleDimension(c.dimension);
        EXPECT_NE(log.text().find(c.message), std::string::npos) << c.dimension.width() << ": " << log.text();
        // An empty message is found in every text, so the accepted size needs its own check that
        // nothing was logged.
        if (*c.message == '\0') {
            EXPECT_EQ(log.text(), "");
        }
        EXPECT_EQ(m_view->getVisibleDimension(), Size(15, 11));
        EXPECT_EQ(m_view->getTileSize(), 32);
    }
    // A point still maps to a tile: the tile size is never 0.
    m_view->setCameraPosition(Position(100, 100, 7));
    m_view->updateRect(Rect(0, 0, 480, 352));
    EXPECT_EQ(m_view->getPosition(Point(240, 176)), Position(100, 100, 7));
}

TEST_F(MapViewTest, LargeViewsHalveTheirTilesAndRebuildInParallel)
{
    m_view->setLimitVisibleDimension(false);
    const struct
    {
        Size dimension;
        Kvn::AntialiasingMode mode;
        uint16_t tileSize;
        bool parallel;
    } cases[] = {
        {Size(99, 11), Kvn::AntialiasingDisabled, 32, false},
        {Size(101, 11), Kvn::AntialiasingDisabled, 16, false},
        {Size(101, 11), Kvn::AntialiasingSmoothRetro, 32, false},
        {Size(115, 115), Kvn::AntialiasingDisabled, 16, false},
        {Size(117, 11), Kvn::AntialiasingDisabled, 16, true},
        {Size(201, 11), Kvn::AntialiasingDisabled, 16, true},
        {Size(203, 11), Kvn::AntialiasingDisabled, 8, true},
    };
    // The expected tiles fit a side halved in integers until it is at most 100: 99 stays, 101
    // halves once, 201 becomes 100 and stops, 203 becomes 101 and halves again. Smooth retro keeps
    // a tile twice as large at the same width.
    for (const auto& c : cases) {
        m_view->setAntiAliasingMode(c.mode);
        m_view->setVisibleDimension(c.dimension);
        EXPECT_EQ(m_view->getTileSize(), c.tileSize) << c.dimension.width();
        EXPECT_EQ(m_view->getPlacement().scaleFactor * 32, c.tileSize) << c.dimension.width();
        // The longer side decides, not the area: 115 by 115 is rebuilt serially, while 117 by 11
        // goes parallel with far fewer tiles.
        EXPECT_EQ(m_view->isParallelRebuild(), c.parallel) << c.dimension.width();
        EXPECT_NE(m_view->isParallelRebuild(), m_view->isKeepingCoveredTiles()) << c.dimension.width();
        // Back to the small size, so that the two rows of 101 tiles, which differ only in mode,
        // both set a size the view does not have yet.
        m_view->setVisibleDimension(Size(15, 11));
    }
}

TEST_F(MapViewTest, BeyondTheAwareRangeALimitedViewRefusesSilently)
{
    {
        LogCapture log;
        m_view->setVisibleDimension(Size(17, 11));
        EXPECT_EQ(log.text(), "");
    }
    EXPECT_EQ(m_view->getVisibleDimension(), Size(15, 11));
    EXPECT_FALSE(m_view->isDrawingViewportEdge());
    m_view->setLimitVisibleDimension(false);
    m_view->setVisibleDimension(Size(17, 11));
    EXPECT_EQ(m_view->getVisibleDimension(), Size(17, 11));
    EXPECT_TRUE(m_view->isDrawingViewportEdge());
}

TEST_F(MapViewTest, MovingByPixelsStepsTheFixedCameraByWholeTiles)
{
    const struct
    {
        int32_t x;
        int32_t y;
        Position camera;
        Point offset;
    } cases[] = {
        {40, 0, Position(101, 100, 7), Point(8, 0)},
        {-40, 0, Position(99, 100, 7), Point(-8, 0)},
        {0, 31, Position(100, 100, 7), Point(0, 31)},
        {0, -70, Position(100, 98, 7), Point(0, -6)},
    };
    for (const auto& c : cases) {
        // A view for each case, as the pixels left over from one move would count towards the
        // next.
        auto view = std::make_shared<MapView>();
        view->setCameraPosition(Position(100, 100, 7));
        view->move(c.x, c.y);
        // Steps truncate towards zero and the rest keeps its sign: -70 is two tiles back and -6
        // left over, while 31 moves no tile at all.
        EXPECT_EQ(view->getCameraPosition(), c.camera) << c.x << "," << c.y;
        EXPECT_EQ(view->getPixelOffset(), c.offset) << c.x << "," << c.y;
    }

    // The offset and the step add in 64 bits; the camera stays in 32.
    m_view->setCameraPosition(Position(100, 100, 7));
    m_view->move(31, 0);
    m_view->move(std::numeric_limits<int32_t>::max(), 0);
    // 31 + 2147483647 = 2147483678 no longer fits in 32 bits. It makes 67108864 whole tiles with
    // 30 pixels over, so the camera lands at 67108964.
    EXPECT_EQ(m_view->getCameraPosition().x, 100 + (31 + int64_t{std::numeric_limits<int32_t>::max()}) / 32);
    EXPECT_EQ(m_view->getPixelOffset().x, (31 + int64_t{std::numeric_limits<int32_t>::max()}) % 32);
    // Each move adds at least 67108863 tiles, so forty of them would pass the largest 32-bit
    // value; the camera must stop there and not wrap round.
    for (int i = 0; i < 40; ++i)
        m_view->move(std::numeric_limits<int32_t>::max(), 0);
    EXPECT_EQ(m_view->getCameraPosition().x, std::numeric_limits<int32_t>::max());
}

TEST_F(MapViewTest, FollowingNoCreatureFixesTheCameraWhereItWas)
{
    g_map.setCentralPosition(Position(200, 300, 7));
    m_view->followCreature(nullptr);
    EXPECT_EQ(m_view->getCameraPosition(), Position(200, 300, 7));

    const auto creature = std::make_shared<Creature>();
    creature->setPosition(Position(150, 160, 6));
    m_view->followCreature(creature);
    EXPECT_TRUE(creature->isCameraFollowing());
    EXPECT_EQ(m_view->getCameraPosition(), Position(150, 160, 6));
    // Letting go of the creature fixes the camera at the creature's position, not at the central
    // position set above.
    m_view->followCreature(nullptr);
    EXPECT_FALSE(creature->isCameraFollowing());
    EXPECT_EQ(m_view->getCameraPosition(), Position(150, 160, 6));
    EXPECT_EQ(m_view->getFollowingCreature(), nullptr);
}

TEST_F(MapViewTest, LockedModeStartsAtTheCameraFloorAtTheNextRebuild)
{
    // Each floor up is drawn one tile up and left, so a shift of one cell per floor stacks all
    // four grounds over (105, 100, 7). Five cells east of the camera, none of them is a roof over
    // it.
    for (int z = 4; z <= 7; ++z)
        g_map.addThing(Item::create(Ground), Position(105 + 7 - z, 100 + 7 - z, static_cast<uint8_t>(z)));
    m_view->setCameraPosition(Position(100, 100, 7));
    m_view->lockVisibleFloor(3);
    m_view->setFloorViewMode(Kvn::FloorViewModeLocked);
    m_view->updateVisibleTiles();
    // The camera floor wins over the lock on floor 3 while the mode is locked.
    EXPECT_EQ(m_view->getCachedFirstVisibleFloor(), 7);
    EXPECT_EQ(m_view->getFloorMin(), 7);

    m_view->setFloorViewMode(Kvn::FloorViewModeNormal);
    m_view->updateVisibleTiles();
    // After the switch back the lock on floor 3 does not count either. The first visible floor is
    // 0, and the minimum is 4, the topmost floor with a ground.
    EXPECT_EQ(m_view->getCachedFirstVisibleFloor(), 0);
    EXPECT_EQ(m_view->getFloorMin(), 4);
}

TEST_F(MapViewTest, ACameraAboveMaxZRebuildsNothing)
{
    g_map.addThing(Item::create(Ground), Position(100, 100, 7));
    m_view->setCameraPosition(Position(100, 100, 7));
    m_view->updateVisibleTiles();
    ASSERT_EQ(m_view->getFloors()[7].tiles.size(), 1u);
    m_view->setCameraPosition(Position(100, 100, 16));
    m_view->updateVisibleTiles();
    EXPECT_EQ(m_view->getFloors()[7].tiles.size(), 1u);
    // The request stays pending, so a rebuild can still follow once the camera is on a valid
    // floor.
    EXPECT_TRUE(m_view->isRebuildRequested());
}

TEST_F(MapViewTest, TheFloorListsFollowANewMaxZ)
{
    ASSERT_EQ(m_view->getFloors().size(), 16u);
    loadSetup("    max-z: 17\n");
    ASSERT_EQ(g_gameConfig.getMapMaxZ(), 17);
    // The map is set up again after the setup is read, before anything is laid on floor 17.
    g_map.init();
    g_map.addThing(Item::create(Ground), Position(100, 100, 17));
    m_view->setCameraPosition(Position(100, 100, 16));
    m_view->updateVisibleTiles();
    ASSERT_EQ(m_view->getFloors().size(), 18u);
    ASSERT_EQ(m_view->getFloors()[17].tiles.size(), 1u);
    EXPECT_EQ(m_view->getFloors()[17].tiles.front()->getPosition(), Position(100, 100, 17));
    // The teardown does not reload the setup, so the next test would otherwise start with 18
    // floors.
    loadSetup("    max-z: 15\n");
    g_map.init();
}

} // namespace

namespace {

TEST_F(MapViewTest, AViewOverOneHundredAndFifteenTilesRebuildsInShardsAsOne)
{
    const Position camera(1000, 1000, 7);
    layGrounds(camera, 62, {6, 7});
    m_view->setLimitVisibleDimension(false);
    m_view->setVisibleDimension(Size(117, 117));
    ASSERT_TRUE(m_view->isParallelRebuild());
    m_view->setCameraPosition(camera);
    m_view->setShardCount(1);
    m_view->updateVisibleTiles();
    // A copy, because the next rebuild replaces the view's own lists.
    const auto one = m_view->getFloors();
    // 239 diagonals in four shards: 60, 60, 60 and 59.
    m_view->setShardCount(4);
    m_view->updateVisibleTiles();
    for (size_t z = 0; z < one.size(); ++z)
        EXPECT_EQ(m_view->getFloors()[z].tiles, one[z].tiles) << "floor " << z;
    // Guards against comparing empty lists. The walk covers 120 columns and 121 rows without the
    // last corner, 14519 cells.
    EXPECT_GT(one[7].tiles.size(), 120u * 120u);
}

TEST_F(MapViewTest, CleaningTheHighlightedTileDropsTheHighlightAndRebuilds)
{
    const Position at(100, 100, 7);
    lay(Ground, at);
    m_view->setCameraPosition(at);
    m_view->setDrawHighlightTarget(true);
    // The map tells registered views about a cleaned tile; without this the view would keep its
    // highlight.
    g_map.addMapView(m_view);
    m_view->updateVisibleTiles();
    m_view->updateHighlightTile(at);
    ASSERT_EQ(m_view->getHighlightedTile(), g_map.getTile(at));
    EXPECT_TRUE(g_map.getTile(at)->isSelected());
    // No request may be open here, or the one expected after the cleaning would prove nothing.
    ASSERT_FALSE(m_view->isRebuildRequested());

    // An item added or taken changes nothing here.
    const auto item = Item::create(Ground);
    g_map.addThing(item, Position(101, 100, 7));
    g_map.removeThing(item);
    EXPECT_FALSE(m_view->isRebuildRequested());
    g_map.cleanTile(at);
    EXPECT_EQ(m_view->getHighlightedTile(), nullptr);
    EXPECT_TRUE(m_view->isRebuildRequested());
    g_map.removeMapView(m_view);
}

} // namespace
