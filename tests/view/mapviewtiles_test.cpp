#include <gtest/gtest.h>

#include "mapviewfixture.h"

using mapviewfixture::Corpse;
using mapviewfixture::Ground;

TEST_F(MapViewTilesTest, ThreeByThreeIsWalkedByDiagonalsFromRowHOn)
{
    for (int x = 0; x <= 3; ++x) {
        for (int y = 0; y <= 3; ++y)
            lay(Ground, Position(100 + x, 100 + y, 7));
    }
    m_view->updateGeometry(Size(0, 0));
    ASSERT_EQ(m_view->getDrawDimension(), Size(3, 3));
    ASSERT_EQ(m_view->getVirtualCenterOffset(), Point(0, 0));
    m_view->setCameraPosition(Position(100, 100, 7));
    m_view->updateVisibleTiles();

    std::vector<Position> expected;
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{
             {0, 0}, {0, 1}, {1, 0}, {0, 2}, {1, 1}, {2, 0}, {0, 3}, {1, 2}, {2, 1}, {1, 3}, {2, 2}})
        expected.emplace_back(100 + x, 100 + y, 7);
    EXPECT_EQ(positionsOf(m_view->getFloors()[7].tiles), expected);
    EXPECT_EQ(m_view->getFloorMin(), 7);
    EXPECT_EQ(m_view->getFloorMax(), 7);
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
    const Case cases[] = {
        {"locked", Position(100, 100, 7), 3, false, 3},
        {"locked above max-z", Position(100, 100, 7), 20, false, 15},
        {"open sky", Position(100, 100, 7), MapView::NoLockedFloor, false, 0},
        {"a roof straight above", Position(100, 100, 7), MapView::NoLockedFloor, true, 7},
        {"underground", Position(100, 100, 10), MapView::NoLockedFloor, false, 8},
    };
    for (const auto& c : cases) {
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
    for (int x = -50; x <= 50; x += 9) {
        corpses.emplace_back(camera.x + x, camera.y + 3, 7);
        lay(Corpse, corpses.back());
    }
    m_view->updateGeometry(Size(114, 114));
    m_view->setCameraPosition(camera);

    m_view->setShardCount(1);
    m_view->updateVisibleTiles();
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
        for (const auto& [dx, dy] : std::vector<std::pair<int, int>>{{-1, -1}, {-1, 0}, {0, -1}})
            EXPECT_FALSE(g_map.getTile(Position(at.x + dx, at.y + dy, 7))->isDrawingTopAndCreature());
        EXPECT_EQ(g_map.getTile(at)->getCorpseNeighbours().size(), 3u);
    }
}
