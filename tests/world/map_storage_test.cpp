/*
 * Checks how the map stores its tiles in chunks per floor, which tiles it keeps as the centre and
 * range change, and what it tells the views and the minimap on the way. Tiles are made, replaced
 * and cleaned through the map, while the fixture's view records each call as text. Tests that
 * compare those calls clear the record first, since filling the map is recorded too. Dropping
 * tiles depends on the aware range around the centre, so the range tests set the centre before
 * they check anything.
 */
#include <gtest/gtest.h>

#include <functional>

#include "features/gameconfig.h"
#include "maptest.h"
#include "world/effect.h"

using MapStorageTest = MapTest;

TEST_F(MapStorageTest, TilesLiveInChunksOfThirtyTwoSquare)
{
    // The key is y / 32 * 2048 + x / 32 and the slot y % 32 * 32 + x % 32, in whole numbers. For
    // 10,1034 that is 32 * 2048 + 0 = 65536 and 10 * 32 + 10 = 330.
    const struct
    {
        Position position;
        uint32_t key;
        int slot;
    } cases[] = {
        {{10, 10, 7}, 0, 10 * 32 + 10},
        {{10, 1034, 7}, 65536, 10 * 32 + 10},
        {{31, 31, 7}, 0, 1023},
        {{32, 0, 7}, 1, 0},
        {{65534, 65534, 7}, 2047 * 2048 + 2047, 30 * 32 + 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position.toString());
        EXPECT_EQ(Map::getChunkKey(c.position), c.key);
        EXPECT_EQ(Map::getChunkSlot(c.position), c.slot);
        const TilePtr& tile = g_map.createTile(c.position);
        ASSERT_TRUE(tile);
        EXPECT_EQ(tile->getPosition(), c.position);
        EXPECT_EQ(g_map.getTile(c.position), tile);
        EXPECT_TRUE(g_map.getFloors()[7].chunks.contains(c.key));
    }
    // Five tiles make four chunks, because 10,10 and 31,31 share chunk 0.
    EXPECT_EQ(chunkCount(7), 4u);
    EXPECT_EQ(g_map.getFloors().size(), size_t{g_gameConfig.getMapMaxZ()} + 1);
}

TEST_F(MapStorageTest, PositionsOffTheMapHaveTheNullTileAndMakeNone)
{
    // The last valid coordinate is 65534, so 65535 is already off the map. Cleaning such a
    // position must be harmless as well.
    for (const Position& position : {Position(65535, 0, 7), Position(0, 65535, 7), Position(-1, 5, 7),
                                     Position(5, 5, 16), Position()}) {
        SCOPED_TRACE(position.toString());
        EXPECT_FALSE(g_map.getTile(position));
        EXPECT_FALSE(g_map.createTile(position));
        EXPECT_FALSE(g_map.ensureTile(position));
        g_map.cleanTile(position);
    }
    EXPECT_TRUE(g_map.getTiles(-1).empty());
    EXPECT_TRUE(m_view->calls.empty());
}

TEST_F(MapStorageTest, CreateReplacesATileAndEnsureKeepsIt)
{
    const Position position(100, 100, 7);
    EXPECT_FALSE(g_map.getTile(position));
    // A copy and not a reference, so it still names the first tile after createTile has filled the
    // slot with another.
    const TilePtr first = g_map.ensureTile(position);
    ASSERT_TRUE(first);
    first->addThing(item(worldtypes::Ground), -1);
    EXPECT_EQ(g_map.ensureTile(position), first);

    const TilePtr second = g_map.createTile(position);
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->isEmpty());
    EXPECT_EQ(g_map.getTile(position), second);
    // The tile put out of its slot lives on with its holder.
    EXPECT_EQ(first->getThingCount(), 1);
}

TEST_F(MapStorageTest, GetTilesGivesOneFloorOrEvery)
{
    const int maxZ = g_gameConfig.getMapMaxZ();
    g_map.createTile({100, 100, 0});
    g_map.createTile({100, 100, 7});
    g_map.createTile({5000, 100, 7});
    g_map.createTile({100, 100, static_cast<uint8_t>(maxZ)});
    // A negative floor asks for the whole map and one past the last floor gives an empty list.
    // Floor 7 counts 2 because its tiles are gathered across chunks: x 100 and x 5000 lie far
    // apart.
    const struct
    {
        int floor;
        size_t count;
    } cases[] = {{-1, 4}, {-128, 4}, {0, 1}, {7, 2}, {3, 0}, {maxZ, 1}, {maxZ + 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.floor);
        const auto tiles = g_map.getTiles(c.floor);
        EXPECT_EQ(tiles.size(), c.count);
        for (const auto& tile : tiles)
            EXPECT_TRUE(c.floor < 0 || tile->getPosition().z == c.floor);
    }
}

TEST_F(MapStorageTest, CleaningATileDropsItWhenNothingIsLeftAndKeepsTheChunk)
{
    const Position position(100, 100, 7);
    put(worldtypes::Ground, position);
    put(worldtypes::Coins, position);
    const TilePtr tile = g_map.getTile(position);
    m_view->calls.clear();

    g_map.cleanTile(position);
    EXPECT_FALSE(g_map.getTile(position));
    EXPECT_TRUE(tile->isEmpty());
    // The view hears of the cleaning once for the tile, although two items went.
    EXPECT_EQ(m_view->calls, (std::vector<std::string>{"tile 100,100,7 none 2"}));
    EXPECT_EQ(chunkCount(7), 1u);

    // A slot without a tile tells no view.
    g_map.cleanTile(position);
    EXPECT_EQ(m_view->calls.size(), 1u);
}

TEST_F(MapStorageTest, CleaningReleasesTheThingsOnlyTheTileHeld)
{
    // Each removal of the sweep works on its own reference to the thing.
    const Position position(100, 100, 7);
    // The returned pointer is kept only weakly, which leaves the tile and the view's record as the
    // holders.
    std::weak_ptr<Item> ground = put(worldtypes::Ground, position);
    std::weak_ptr<Item> coins = put(worldtypes::Coins, position);
    // The view recorded the things it was told of; its references must go before expiry can show
    // that the tile released them.
    m_view->things.clear();
    g_map.cleanTile(position);
    EXPECT_TRUE(ground.expired());
    EXPECT_TRUE(coins.expired());
    put(worldtypes::Ground, {300, 100, 7});
    std::weak_ptr<Tile> far = g_map.getTile({300, 100, 7});
    g_map.setCentralPosition({100, 100, 7});
    EXPECT_TRUE(far.expired());
}

TEST_F(MapStorageTest, TheMinimapFollowsItemsAndLostTiles)
{
    const Position position(100, 100, 7);
    // Only items change what the minimap records.
    g_map.addThing(Effect::create(worldtypes::Effect), position);
    EXPECT_FALSE(g_minimap.hasBlock(position));
    put(worldtypes::Ground, position);
    EXPECT_EQ(g_minimap.getTile(position), (MinimapTile{MinimapTileWasSeen, 255, 15}));
    put(worldtypes::Wall, position);
    EXPECT_TRUE(g_minimap.getTile(position).hasFlag(MinimapTileNotWalkable));

    // Cleaning an empty slot of a known chunk marks the tile lost.
    const Position empty(101, 100, 7);
    // Gives the empty slot its neighbour's record first, so that the change made by cleaning
    // shows. Both x 100 and x 101 fall into chunk column 3, which is why the chunk is known.
    g_minimap.updateTile(empty, g_map.getTile(position));
    g_map.cleanTile(empty);
    EXPECT_EQ(g_minimap.getTile(empty), (MinimapTile{6, 255, 10}));
    // Without a chunk the minimap is left alone.
    const Position far(500, 100, 7);
    g_map.cleanTile(far);
    EXPECT_FALSE(g_minimap.hasBlock(far));
}

TEST_F(MapStorageTest, TheMinimapColourIsTheTilesOrTheMinimaps)
{
    const Position position(100, 100, 7);
    // Only the minimap knows this position so far, so its colour 40 is the answer. Once a tile
    // exists its own colour wins, even when that is 255.
    g_minimap.getOrCreateBlock(position)->updateTile(position.x, position.y, MinimapTile{MinimapTileWasSeen, 40, 10});
    EXPECT_EQ(g_map.getMinimapColor(position), 40);
    // A tile without coloured things has the colour 255.
    g_map.createTile(position);
    EXPECT_EQ(g_map.getMinimapColor(position), 255);
    EXPECT_EQ(g_map.getMinimapColor({65535, 0, 7}), 255);
}

TEST_F(MapStorageTest, ATileKeepsItsSlotWhileSomethingStaysAfterCleaning)
{
    const Position position(100, 100, 7);
    // Walking creatures and effects are kept apart from the tile's things, and cleaning leaves
    // them. The tile then counts as empty, so being empty is not enough to give up its slot.
    const std::function<void(const TilePtr&)> leftovers[] = {
        [](const TilePtr& tile) { tile->addWalkingCreature(item(worldtypes::Common)); },
        [](const TilePtr& tile) { tile->addThing(Effect::create(worldtypes::Effect), -1); },
    };
    for (const auto& leave : leftovers) {
        const TilePtr tile = g_map.createTile(position);
        tile->addThing(item(worldtypes::Ground), -1);
        leave(tile);
        g_map.cleanTile(position);
        EXPECT_EQ(g_map.getTile(position), tile);
        EXPECT_TRUE(tile->isEmpty());
    }
}

// The default viewport of 8 x 6 gives the range 8, 6, 9, 7.
TEST_F(MapStorageTest, AwareAreaFollowsTheRangeAndThePerspectiveDiagonal)
{
    EXPECT_EQ(g_map.getAwareRange(), (AwareRange{8, 6, 9, 7}));
    g_map.setCentralPosition({100, 100, 7});
    // A cell on another floor is first shifted along the diagonal by 7 - z, then compared with x
    // 92 to 109 and y 94 to 107. 112,112 on floor 5 becomes 110,110 and is out. On floor 0,
    // 100,100 becomes 93,93, one row too high, while 100,101 becomes 93,94 and is in. Floor 8 is
    // outside the floors seen from 7.
    const struct
    {
        Position position;
        bool aware;
    } cases[] = {
        {{92, 94, 7}, true},     {{109, 107, 7}, true},   {{91, 100, 7}, false},  {{110, 100, 7}, false},
        {{100, 93, 7}, false},   {{100, 108, 7}, false},  {{102, 102, 5}, true},  {{112, 112, 5}, false},
        {{94, 96, 5}, true},     {{93, 96, 5}, false},    {{107, 107, 0}, true},  {{100, 100, 8}, false},
        {{99, 99, 8}, false},    {{100, 100, 0}, false},  {{100, 101, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position.toString());
        EXPECT_EQ(g_map.isInAwareArea(c.position), c.aware);
    }
}

TEST_F(MapStorageTest, UndergroundTheAwareFloorsAreThoseAroundTheCentre)
{
    // From floor 7 or above, floors 0 to 7 are aware. Below that it is two floors either way, cut
    // at the last one: 8 gives 6 to 10, 14 gives 12 to 15.
    const struct
    {
        uint8_t centralFloor;
        uint8_t from;
        uint8_t to;
    } cases[] = {{7, 0, 7}, {0, 0, 7}, {8, 6, 10}, {10, 8, 12}, {14, 12, 15}, {15, 13, 15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.centralFloor});
        const Position centre(1000, 1000, c.centralFloor);
        g_map.setCentralPosition(centre);
        EXPECT_EQ(g_map.awareFloorFrom(), c.from);
        EXPECT_EQ(g_map.awareFloorTo(), c.to);
        for (int z = 0; z <= g_gameConfig.getMapMaxZ(); ++z) {
            // The cell each floor shows at the centre's own spot.
            const int shift = c.centralFloor - z;
            const Position position(centre.x + shift, centre.y + shift, static_cast<uint8_t>(z));
            EXPECT_EQ(g_map.isInAwareArea(position), z >= c.from && z <= c.to) << "floor " << z;
        }
    }
}

TEST_F(MapStorageTest, ARangeOtherThanTheMapsOwnIgnoresTheFloorWindow)
{
    g_map.setCentralPosition({100, 100, 7});
    const AwareRange wide{32, 24, 36, 28};
    EXPECT_TRUE(g_map.isInAwareArea({99, 99, 8}, wide));
    EXPECT_TRUE(g_map.isInAwareArea({68, 76, 7}, wide));
    EXPECT_FALSE(g_map.isInAwareArea({67, 76, 7}, wide));
    // The diagonal stops at the plane's edge.
    g_map.setCentralPosition({2, 2, 7});
    // Shifted by two floors, 2,2 lands on 0,0, still on the plane. 1,1 on floor 4 would land on
    // -2,-2 and is refused, though the wide range would reach that far.
    EXPECT_TRUE(g_map.isInAwareArea({2, 2, 5}, wide));
    EXPECT_FALSE(g_map.isInAwareArea({1, 1, 4}, wide));
}

TEST_F(MapStorageTest, MovingTheCentreDropsTheTilesAndChunksItLeavesOut)
{
    g_map.setCentralPosition({100, 100, 7});
    put(worldtypes::Ground, {105, 100, 7});
    put(worldtypes::Ground, {300, 100, 7});
    put(worldtypes::Ground, {120, 100, 7}); // the near tile's chunk, out of range
    const TilePtr farTile = g_map.getTile({300, 100, 7});
    m_view->calls.clear();
    // x 105 and 120 share chunk column 3 and x 300 is in column 9. The first chunk outlives the
    // loss of 120 because 105 is still in it.
    ASSERT_EQ(chunkCount(7), 2u);

    g_map.setCentralPosition({101, 100, 7});
    EXPECT_TRUE(g_map.getTile({105, 100, 7}));
    EXPECT_FALSE(g_map.getTile({120, 100, 7}));
    EXPECT_FALSE(g_map.getTile({300, 100, 7}));
    EXPECT_EQ(chunkCount(7), 1u);
    // The dropped tile was cleaned of its things.
    EXPECT_TRUE(farTile->isEmpty());
    // Sorted because the order in which tiles are dropped is not part of the check.
    std::sort(m_view->calls.begin(), m_view->calls.end());
    EXPECT_EQ(m_view->calls,
              (std::vector<std::string>{"centre", "tile 120,100,7 none 2", "tile 300,100,7 none 2"}));

    // The same centre again runs no clean-up and tells no view.
    m_view->calls.clear();
    put(worldtypes::Ground, {300, 100, 7});
    m_view->calls.clear();
    g_map.setCentralPosition({101, 100, 7});
    EXPECT_TRUE(g_map.getTile({300, 100, 7}));
    EXPECT_TRUE(m_view->calls.empty());
}

TEST_F(MapStorageTest, FeaturesKeepTilesOrWidenTheirRange)
{
    // The plain range ends at x 109, so 110 is dropped. Widened four times it reaches 32 left, 24
    // up and 36 right, hence 68, 76 and 136 are kept while 67 and 137 go.
    const struct
    {
        int feature;
        std::vector<Position> kept;
        std::vector<Position> dropped;
    } cases[] = {
        {0, {{108, 100, 7}}, {{110, 100, 7}, {99, 99, 8}, {137, 100, 7}}},
        {GameFeatures::FeatureKeepUnawareTiles, {{108, 100, 7}, {110, 100, 7}, {99, 99, 8}, {5000, 100, 7}}, {}},
        // Four times the range, and tiles below the aware floors too.
        {GameFeatures::FeatureWideAwareTiles, {{110, 100, 7}, {136, 100, 7}, {68, 76, 7}, {99, 99, 8}},
         {{137, 100, 7}, {67, 100, 7}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.feature);
        // Starts each case from the same feature set, so the feature enabled by the case before
        // does not carry over.
        useVersion(1098, {18});
        if (c.feature)
            g_gameFeatures.enableFeature(c.feature);
        g_map.setCentralPosition({100, 100, 7});
        for (const auto& list : {c.kept, c.dropped}) {
            for (const auto& position : list)
                put(worldtypes::Ground, position);
        }
        // Setting the range it already has still runs the clean-up, which drops tiles without
        // moving the centre.
        g_map.setAwareRange(g_map.getAwareRange());
        for (const auto& position : c.kept)
            EXPECT_TRUE(g_map.getTile(position)) << position.toString();
        for (const auto& position : c.dropped)
            EXPECT_FALSE(g_map.getTile(position)) << position.toString();
        g_map.clean();
        // Moves the centre off the map, so that the next case's centre is a change again; setting
        // the same centre twice runs no clean-up.
        g_map.setCentralPosition(Position());
    }
}

TEST_F(MapStorageTest, ResettingTheRangeUsesTheViewport)
{
    g_map.setAwareRange({1, 2, 3, 4});
    EXPECT_EQ(g_map.getAwareRange(), (AwareRange{1, 2, 3, 4}));
    // Works the range out from the viewport again, with one cell more to the right and below; the
    // range set before plays no part.
    g_map.resetAwareRange();
    EXPECT_EQ(g_map.getAwareRange(), (AwareRange{8, 6, 9, 7}));
}

TEST_F(MapStorageTest, CleaningTheDynamicThingsEmptiesTheMap)
{
    put(worldtypes::Ground, {100, 100, 7});
    put(worldtypes::Ground, {100, 100, 3});
    const auto widget = std::make_shared<UIWidget>();
    // The widget is recorded with an owner that does not exist, and the clean-up must destroy it
    // all the same.
    g_attachedWidgets.attachWidgetRecord(widget, std::weak_ptr<AttachableObject>());
    m_view->calls.clear();

    g_map.cleanDynamicThings();
    EXPECT_TRUE(g_map.getTiles(-1).empty());
    // The chunks go too, unlike after cleaning a single tile.
    EXPECT_EQ(chunkCount(7), 0u);
    EXPECT_TRUE(widget->isDestroyed());
    EXPECT_FALSE(g_attachedWidgets.isWidgetRecorded(widget));
    // Emptying the whole map tells the view once to follow nothing, with no call for either tile.
    EXPECT_EQ(m_view->calls, (std::vector<std::string>{"follow none"}));
}
