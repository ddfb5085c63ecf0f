/*
 * Checks which tiles a rebuild collects for each floor, and in what order. Every test lays things
 * in the global map, sets the view's size and camera, calls updateVisibleTiles and reads the lists
 * from getFloors. The expected lists are written out or computed by the same diagonal walk, and
 * after that one-shard rebuilds serve as the measure for rebuilds in many shards or from lists
 * already held. The last test looks at lifetime instead: on which thread tiles die once the map
 * has dropped them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "mapviewfixture.h"

using mapviewfixture::Corpse;
using mapviewfixture::Ground;
using mapviewfixture::Plain;
using mapviewfixture::Roof;

TEST_F(MapViewTilesTest, ThreeByThreeIsWalkedByDiagonalsFromRowHOn)
{
    // Four by four grounds for a walk of three by three, so the extra row and column have tiles
    // and the list shows which of them is taken.
    for (int x = 0; x <= 3; ++x) {
        for (int y = 0; y <= 3; ++y)
            lay(Ground, Position(100 + x, 100 + y, 7));
    }
    // Nothing visible still draws three tiles each way. The centre offset is then (0, 0), so the
    // camera's cell is the first of the walk.
    m_view->updateGeometry(Size(0, 0));
    ASSERT_EQ(m_view->getDrawDimension(), Size(3, 3));
    ASSERT_EQ(m_view->getVirtualCenterOffset(), Point(0, 0));
    m_view->setCameraPosition(Position(100, 100, 7));
    m_view->updateVisibleTiles();

    // Each diagonal runs from its lowest row up to the right. Row 3 is included and column 3 is
    // not, and the walk ends after five diagonals, 3 + 3 - 1, so (2, 3) is missing: 11 cells.
    std::vector<Position> expected;
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{
             {0, 0}, {0, 1}, {1, 0}, {0, 2}, {1, 1}, {2, 0}, {0, 3}, {1, 2}, {2, 1}, {1, 3}, {2, 2}})
        expected.emplace_back(100 + x, 100 + y, 7);
    EXPECT_EQ(positionsOf(m_view->getFloors()[7].tiles), expected);
    EXPECT_EQ(m_view->getFloorMin(), 7);
    EXPECT_EQ(m_view->getFloorMax(), 7);
}

// Diagonals of up to 40 cells, many of them missing a tile: the walk keeps
// its order past gaps and across the lookups it makes ahead.
TEST_F(MapViewTilesTest, ALargeAreaIsWalkedByDiagonalsFromRowHOnPastItsGaps)
{
    const Position camera(1000, 1000, 7);
    m_view->setLimitVisibleDimension(false);
    m_view->setVisibleDimension(Size(37, 37));
    const int width = m_view->getDrawDimension().width();
    const int height = m_view->getDrawDimension().height();
    ASSERT_EQ(width, 40);
    const Point centre = m_view->getVirtualCenterOffset();
    // Turns a cell of the walk, counted from the top left, into a map position; the centre offset
    // puts the camera's cell at its place.
    const auto cell = [&](int x, int y) { return Position(camera.x + x - centre.x, camera.y + y - centre.y, 7); };
    // Runs of holes shorter and longer than the lookahead.
    const auto laid = [](int x, int y) { return (x * 7 + y * 3) % 11 < 6 && !(y > 5 && y < 30 && x == 12); };
    for (int x = 0; x < width; ++x) {
        // Up to and including the height, since the walk takes one row more than is drawn.
        for (int y = 0; y <= height; ++y) {
            if (laid(x, y))
                lay(Ground, cell(x, y));
        }
    }
    m_view->setCameraPosition(camera);
    m_view->updateVisibleTiles();

    std::vector<Position> expected;
    for (int d = 0; d < width + height - 1; ++d) {
        // Starting at d - height keeps the row at or below the height: diagonal 41 of a 40 by 40
        // area begins at (1, 40), not at (0, 41).
        for (int x = std::max(0, d - height); x < width && d - x >= 0; ++x) {
            if (laid(x, d - x))
                expected.push_back(cell(x, d - x));
        }
    }
    EXPECT_EQ(positionsOf(m_view->getFloors()[7].tiles), expected);
}

TEST_F(MapViewTilesTest, TheFirstVisibleFloorFollowsLocksRoofsAndTheUnderground)
{
    struct Case
    {
        const char* name;
        Position camera;
        uint8_t locked;
        bool roof;
        uint8_t expected;
    };
    // A lock beyond the last floor is cut to it, 20 to 15. A roof straight above the camera brings
    // the first visible floor down to the camera's own, 7.
    const Case cases[] = {
        {"locked", Position(100, 100, 7), 3, false, 3},
        {"locked above max-z", Position(100, 100, 7), 20, false, 15},
        {"open sky", Position(100, 100, 7), MapView::NoLockedFloor, false, 0},
        {"a roof straight above", Position(100, 100, 7), MapView::NoLockedFloor, true, 7},
        {"underground", Position(100, 100, 10), MapView::NoLockedFloor, false, 8},
    };
    for (const auto& c : cases) {
        // One view and one map serve all cases, so the roof of one must not hide the floors of the
        // next; the lock is set or lifted each time for the same reason.
        g_map.clean();
        if (c.roof)
            lay(Ground, Position(c.camera.x, c.camera.y, c.camera.z - 1));
        m_view->setCameraPosition(c.camera);
        if (c.locked == MapView::NoLockedFloor)
            m_view->unlockVisibleFloor();
        else
            m_view->lockVisibleFloor(c.locked);
        EXPECT_EQ(m_view->calcFirstVisibleFloor(true), c.expected) << c.name;
    }
}

TEST_F(MapViewTilesTest, ManyShardsGiveTheListsOfOneAndKeepCorpseNeighboursCleared)
{
    const Position camera(1000, 1000, 7);
    layGrounds(camera, 62, {5, 6, 7});
    // Diagonals of the corpse and its neighbours fall into different shards
    // at the shard edges of many shards.
    std::vector<Position> corpses;
    // A corpse on diagonal d has neighbours on d - 1 and d - 2, so one at the start of a shard
    // reaches back into the shard before.
    for (int x = -50; x <= 50; x += 9) {
        corpses.emplace_back(camera.x + x, camera.y + 3, 7);
        lay(Corpse, corpses.back());
    }
    // 114 + 3 = 117 tiles each way make 233 diagonals to share out.
    m_view->updateGeometry(Size(114, 114));
    m_view->setCameraPosition(camera);

    m_view->setShardCount(1);
    m_view->updateVisibleTiles();
    // Copied, as the second rebuild overwrites the view's lists.
    const auto one = m_view->getFloors();
    const auto floors = std::make_pair(m_view->getFloorMin(), m_view->getFloorMax());
    m_view->setShardCount(8);
    m_view->updateVisibleTiles();
    ASSERT_EQ(m_view->getFloors().size(), one.size());
    for (size_t z = 0; z < one.size(); ++z)
        EXPECT_EQ(m_view->getFloors()[z].tiles, one[z].tiles) << "floor " << z;
    EXPECT_EQ(std::make_pair(m_view->getFloorMin(), m_view->getFloorMax()), floors);
    EXPECT_FALSE(one[7].tiles.empty());

    for (const auto& at : corpses) {
        // The corpse covers two by two tiles, its own and those to the left, above and diagonally
        // between, and these three must leave their top and creatures undrawn.
        for (const auto& [dx, dy] : std::vector<std::pair<int, int>>{{-1, -1}, {-1, 0}, {0, -1}})
            EXPECT_FALSE(g_map.getTile(Position(at.x + dx, at.y + dy, 7))->isDrawingTopAndCreature());
        // Still three after two rebuilds: a neighbour must not be recorded again each time.
        EXPECT_EQ(g_map.getTile(at)->getCorpseNeighbours().size(), 3u);
    }
}

// Side by side, corpses share the neighbour above their seam: at every
// shard edge two shards clear it (the race build tells when they do so at
// once).
TEST_F(MapViewTilesTest, CorpsesOfTwoShardsClearTheNeighbourTheyShare)
{
    const Position camera(1000, 1000, 7);
    layGrounds(camera, 62, {7});
    std::vector<Position> corpses;
    // One corpse on every cell: the tile above the corpse at x is also the upper left neighbour of
    // the one at x + 1. The two lie on adjacent diagonals, so a shard edge can part them.
    for (int x = -50; x <= 50; ++x) {
        corpses.emplace_back(camera.x + x, camera.y + 3, 7);
        lay(Corpse, corpses.back());
    }
    m_view->updateGeometry(Size(114, 114));
    m_view->setCameraPosition(camera);
    m_view->setShardCount(8);
    m_view->updateVisibleTiles();

    for (const auto& at : corpses) {
        EXPECT_FALSE(g_map.getTile(Position(at.x, at.y - 1, 7))->isDrawingTopAndCreature());
        // Sharing a tile takes none away from either corpse; both still list three.
        EXPECT_EQ(g_map.getTile(at)->getCorpseNeighbours().size(), 3u);
    }
}

namespace {

// Lists of a view that rebuilt from those it held before against the lists
// a new view collects on one thread.
void expectTheListsOfANewView(const MapView& view, const char* step)
{
    auto fresh = std::make_shared<MapView>();
    // Lifted before the size is set, or a size beyond the aware range would be refused and the
    // views would differ.
    fresh->setLimitVisibleDimension(false);
    fresh->setVisibleDimension(view.getVisibleDimension());
    fresh->setCameraPosition(view.getPlacement().camera);
    // One shard gives the plain serial walk, the measure for the others.
    fresh->setShardCount(1);
    fresh->updateVisibleTiles();
    // Stops the helper when the counts differ, as the loop indexes both lists by the same floor.
    ASSERT_EQ(view.getFloors().size(), fresh->getFloors().size()) << step;
    for (size_t z = 0; z < fresh->getFloors().size(); ++z) {
        // Compared as a whole, not printed: thousands of tiles.
        const auto& tiles = view.getFloors()[z].tiles;
        const auto& lightBlocking = view.getFloors()[z].lightBlocking;
        EXPECT_EQ(tiles.size(), fresh->getFloors()[z].tiles.size()) << step << ", floor " << z;
        EXPECT_TRUE(tiles == fresh->getFloors()[z].tiles) << step << ", floor " << z;
        EXPECT_EQ(lightBlocking.size(), fresh->getFloors()[z].lightBlocking.size()) << step << ", floor " << z;
        EXPECT_TRUE(lightBlocking == fresh->getFloors()[z].lightBlocking) << step << ", floor " << z;
    }
    EXPECT_EQ(view.getFloorMin(), fresh->getFloorMin()) << step;
    EXPECT_EQ(view.getFloorMax(), fresh->getFloorMax()) << step;
}

} // namespace

TEST_F(MapViewTilesTest, RebuildsOnThePoolAfterMovesResizesAndDroppedTilesGiveTheListsOfANewView)
{
    // Replaces the types the fixture loaded: from here on 101 is a roof that blocks light, no
    // longer a corpse.
    mapviewfixture::writeLightTypes(m_dir.file("lights.dat"));
    ASSERT_TRUE(g_things.loadDat("lights.dat"));
    const Position camera(1000, 1000, 7);
    layGrounds(camera, 70, {7});
    // Roofs (blocking light) on floor 6 east of the camera cover the floor
    // below; plain grounds on 5 and some on 6, none over the camera.
    for (int x = -70; x <= 70; ++x) {
        // Columns from -3 to 3 stay free on floors 5 and 6, so nothing covers the camera at the
        // start. The holes in the pattern let parts of the lower floors show through.
        for (int y = -70; y <= 70; ++y) {
            if (x > 3 && (x + y) % 3 != 0)
                lay(Roof, Position(camera.x + x, camera.y + y, 6));
            else if (x < -3 && y % 2 == 0)
                lay(Plain, Position(camera.x + x, camera.y + y, 6));
            if ((x * y) % 5 == 1 && std::abs(x) > 6)
                lay(Plain, Position(camera.x + x, camera.y + y, 5));
        }
    }
    m_view->setLimitVisibleDimension(false);
    m_view->setVisibleDimension(Size(117, 117));
    ASSERT_TRUE(m_view->isParallelRebuild());
    m_view->setCameraPosition(camera);
    // Told of dropped tiles, as a view on the screen is.
    g_map.addMapView(m_view);
    m_view->updateVisibleTiles();
    expectTheListsOfANewView(*m_view, "first");
    // With no light blockers or an empty floor 5, the comparisons would hold without testing
    // anything.
    ASSERT_FALSE(m_view->getFloors()[6].lightBlocking.empty());
    ASSERT_FALSE(m_view->getFloors()[5].tiles.empty());

    const struct
    {
        const char* name;
        Position camera;
        int side;
    } steps[] = {
        {"a step east", Position(1001, 1000, 7), 117},
        {"five west, three south", Position(996, 1003, 7), 117},
        {"larger", Position(996, 1003, 7), 125},
        {"smaller", Position(996, 1003, 7), 117},
        {"a floor up", Position(996, 1003, 6), 117},
        {"back down", Position(1000, 1000, 7), 117},
    };
    // Each step rebuilds from the lists the step before left behind, so the order of the rows
    // matters: a move, a growth, a shrinking and a change of floor all start from old lists.
    for (const auto& step : steps) {
        m_view->setVisibleDimension(Size(step.side, step.side));
        m_view->setCameraPosition(step.camera);
        m_view->updateVisibleTiles();
        expectTheListsOfANewView(*m_view, step.name);
    }

    // Even rows west of the camera carry plain grounds on floor 6, so these are tiles the view may
    // hold from before; a list taken over unchanged would still show them.
    for (int y = -70; y <= 70; y += 2)
        g_map.cleanTile(Position(camera.x - 10, camera.y + y, 6));
    for (int x = -20; x <= 20; ++x)
        g_map.cleanTile(Position(camera.x + x, camera.y - 9, 7));
    m_view->updateVisibleTiles();
    expectTheListsOfANewView(*m_view, "tiles dropped");
    g_map.removeMapView(m_view);
}

namespace {

// A ground that tells on which thread it died, with the tile that held it.
std::atomic<int> s_witnessesAlive{0};
// Atomic, as a destructor may run on any thread of the pool.
std::atomic<int> s_witnessesDeadElsewhere{0};
// Set before the rebuild and only read afterwards, so it needs no lock.
std::thread::id s_rebuildingThread;

struct Witness : Item
{
    Witness() { ++s_witnessesAlive; }
    ~Witness() override
    {
        --s_witnessesAlive;
        if (std::this_thread::get_id() != s_rebuildingThread)
            ++s_witnessesDeadElsewhere;
    }
};

} // namespace

TEST_F(MapViewTilesTest, TilesTheMapDroppedDieOnTheRebuildingThread)
{
    s_rebuildingThread = std::this_thread::get_id();
    const Position camera(1000, 1000, 7);
    // 125 by 125 grounds, enough to fill the whole walk of a view that draws 120 by 120.
    for (int x = -62; x <= 62; ++x) {
        for (int y = -62; y <= 62; ++y) {
            // The local pointer ends with the loop body, leaving the tile in the map as the owner.
            auto witness = std::make_shared<Witness>();
            witness->setId(Ground);
            g_map.addThing(witness, Position(camera.x + x, camera.y + y, 7));
        }
    }
    m_view->setLimitVisibleDimension(false);
    m_view->setVisibleDimension(Size(117, 117));
    m_view->setCameraPosition(camera);
    m_view->setShardCount(8);
    m_view->updateVisibleTiles();
    ASSERT_GT(m_view->getFloors()[7].tiles.size(), 117u * 117u);

    // The view holds the last of every tile now; the next rebuild lets go.
    g_map.clean();
    // Tiles outside the view died with the map; those in its list, more than 117 x 117, are kept
    // alive by the view alone.
    ASSERT_GT(s_witnessesAlive.load(), 117 * 117);
    m_view->updateVisibleTiles();
    EXPECT_TRUE(m_view->getFloors()[7].tiles.empty());
    // Nothing else may hold a tile after one rebuild, not even what the eight shards worked with.
    EXPECT_EQ(s_witnessesAlive.load(), 0);
    // A tile whose last pointer was let go inside a shard on another thread would be counted here.
    EXPECT_EQ(s_witnessesDeadElsewhere.load(), 0);
}
