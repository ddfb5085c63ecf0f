/*
 * Checks whether one position can see another, whether a tile can be looked at, and whether the
 * local player can shoot at a tile, which adds a distance limit to the sight check. Most cases
 * first confirm the open state and then add one item that closes it, so a failure points at that
 * item. The expected cells depend on how the line is rounded and on which end it starts from.
 */
#include <gtest/gtest.h>

#include "maptest.h"
#include "world/localplayer.h"
#include "world/player.h"
#include "world/worldlookups.h"

using MapSightTest = MapTest;

// The line tests rest on this flag: without it, the blockers put beside a line would prove
// nothing.
TEST_F(MapSightTest, TheBlockerFixtureBlocksProjectiles)
{
    put(worldtypes::Blocker, {100, 100, 7});
    EXPECT_TRUE(g_map.getTile({100, 100, 7})->hasFlag(TileFlagBlockProjectile));
}

TEST_F(MapSightTest, TheLineWalkMeetsTheBlockersOnItsCellsOnly)
{
    // The line takes one step per cell of its longer side and rounds the other. From 100,100 to
    // 103,101, y grows by a third a step: 100.33 gives 100 and 100.67 gives 101, so the cells are
    // 101,100, then 102,101, then 103,101. The start cell does not block, the end cell does.
    const struct
    {
        Position from;
        Position to;
        std::vector<Position> blocking; // each alone blocks the line
        std::vector<Position> beside;   // none of these does
    } cases[] = {
        {{100, 100, 7}, {103, 101, 7}, {{101, 100, 7}, {102, 101, 7}, {103, 101, 7}},
         {{101, 101, 7}, {102, 100, 7}, {100, 100, 7}}},
        {{100, 100, 7},
         {101, 105, 7},
         {{100, 101, 7}, {100, 102, 7}, {101, 103, 7}, {101, 104, 7}, {101, 105, 7}},
         {{101, 101, 7}, {101, 102, 7}, {100, 103, 7}, {100, 104, 7}, {100, 100, 7}}},
        // A row steps in x only, a diagonal of equal sides diagonally.
        {{100, 100, 7}, {104, 100, 7}, {{101, 100, 7}, {104, 100, 7}}, {{101, 101, 7}, {101, 99, 7}}},
        {{100, 100, 7}, {97, 97, 7}, {{99, 99, 7}, {98, 98, 7}}, {{99, 100, 7}, {100, 99, 7}, {98, 99, 7}}},
        // From the lower floor the walk starts at the higher position and
        // stays on its floor.
        {{103, 101, 8}, {100, 100, 7}, {{101, 100, 7}, {103, 101, 7}}, {{101, 100, 8}, {100, 100, 8}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from.toString() + " to " + c.to.toString());
        EXPECT_TRUE(g_map.isSightClear(c.from, c.to));
        for (const bool clear : {false, true}) {
            for (const auto& cell : clear ? c.beside : c.blocking) {
                put(worldtypes::Blocker, cell);
                EXPECT_EQ(g_map.isSightClear(c.from, c.to), clear) << cell.toString();
                // Replaces the tile with an empty one, so the next blocker is tried alone.
                g_map.createTile(cell);
            }
        }
    }
}

TEST_F(MapSightTest, LookingDownAnythingOnTheFloorsBetweenBlocks)
{
    const Position above(100, 100, 6);
    const Position below(100, 100, 7);
    EXPECT_TRUE(g_map.isSightClear(above, below));
    g_map.createTile(above);
    EXPECT_TRUE(g_map.isSightClear(above, below));
    EXPECT_TRUE(g_map.isSightClear(below, above));
    // The upper end's own floor counts as between, and an ordinary item is enough to block it, in
    // both directions.
    put(worldtypes::Common, above);
    EXPECT_FALSE(g_map.isSightClear(above, below));
    EXPECT_FALSE(g_map.isSightClear(below, above));
    // The end's own floor is not one between.
    g_map.createTile(above);
    put(worldtypes::Common, below);
    EXPECT_TRUE(g_map.isSightClear(above, below));
}

TEST_F(MapSightTest, SightToACellOffTheMapIsNeverClear)
{
    // A walk toward it would take billions of steps.
    EXPECT_FALSE(g_map.isSightClear({100, 100, 7}, {2000000000, 100, 7}));
    EXPECT_FALSE(g_map.isSightClear({-5, 100, 7}, {100, 100, 7}));
    EXPECT_TRUE(g_map.isSightClear({0, 0, 7}, {65534, 65534, 7}));
}

TEST_F(MapSightTest, LookIsPossibleOnATileThatDoesNotBlock)
{
    const Position position(100, 100, 7);
    EXPECT_FALSE(g_map.isLookPossible(position));
    put(worldtypes::Ground, position);
    EXPECT_TRUE(g_map.isLookPossible(position));
    put(worldtypes::Blocker, position);
    EXPECT_FALSE(g_map.isLookPossible(position));
    EXPECT_FALSE(g_map.isLookPossible({65535, 100, 7}));
}

TEST_F(MapSightTest, TheLocalPlayerShootsWithinTheDistanceAlongAClearLine)
{
    const Position target(103, 101, 7);
    put(worldtypes::Common, target);
    const TilePtr tile = g_map.getTile(target);
    EXPECT_FALSE(tile->canShoot(0)) << "no local player";

    g_lua.registerClass<Player, Creature>();
    g_lua.registerClass<LocalPlayer, Player>();
    const auto player = std::make_shared<LocalPlayer>();
    // The player needs only a position here; it stands on no tile.
    player->setPosition({100, 100, 7});
    g_worldLookups.localPlayer = [player] { return player; };
    // The target is 3 cells off in x and 1 in y. A distance of 3 reaches it, so the sides are not
    // added up, and 0 sets no limit.
    const struct
    {
        int distance;
        bool shoots;
    } cases[] = {{0, true}, {3, true}, {5, true}, {2, false}};
    for (const auto& c : cases)
        EXPECT_EQ(tile->canShoot(c.distance), c.shoots) << c.distance;

    put(worldtypes::Blocker, {101, 100, 7});
    EXPECT_FALSE(tile->canShoot(0)) << "a blocker on the line";
    // The function holds the player, and this fixture has no teardown of its own to clear it.
    g_worldLookups.localPlayer = nullptr;
}
