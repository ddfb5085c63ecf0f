/*
 * Checks how the global map stores things at positions and what it reports to its views. The tests
 * add things through g_map.addThing, often by way of put, then compare tiles and missile lists
 * with the calls that the RecordingView wrote down. The MapTest fixture adds that view and resets
 * the map around each test. The last two tests leave the map alone: they feed text to
 * readSpectatorPattern and compare the cell offsets or the logged error.
 */
#include <gtest/gtest.h>

#include "common/logcapture.h"
#include "graphics/painter.h"
#include "maptest.h"
#include "world/effect.h"
#include "world/mappattern.h"
#include "world/missile.h"

using MapThingsTest = MapTest;

TEST_F(MapThingsTest, ThingsGoOnTilesAndTheViewsAreTold)
{
    const Position position(100, 100, 7);
    const auto ground = put(worldtypes::Ground, position);
    const auto coins = put(worldtypes::Coins, position);
    const TilePtr& tile = g_map.getTile(position);
    ASSERT_TRUE(tile);
    // Things stack here in the order they were added: the ground is index 0, the coins index 1,
    // and index 2 is past the end.
    EXPECT_EQ(tile->getThings(), (std::vector<ThingPtr>{ground, coins}));
    EXPECT_EQ(coins->getPosition(), position);
    EXPECT_EQ(g_map.getThing(position, 1), coins);
    EXPECT_FALSE(g_map.getThing(position, 2));
    EXPECT_FALSE(g_map.getThing({101, 100, 7}, 0));

    EXPECT_TRUE(g_map.removeThing(coins));
    EXPECT_FALSE(g_map.removeThing(coins));
    EXPECT_FALSE(g_map.removeThing(nullptr));
    // Two additions write change 0 and the one successful removal writes change 1. The repeated
    // removal and the null one return false and leave no entry.
    EXPECT_EQ(m_view->calls, (std::vector<std::string>{"tile 100,100,7 thing 0", "tile 100,100,7 thing 0",
                                                       "tile 100,100,7 thing 1"}));
    EXPECT_EQ(m_view->things, (std::vector<ThingPtr>{ground, coins, coins}));
}

TEST_F(MapThingsTest, ThingsThatGoNowhereChangeNothing)
{
    // Each call breaks one precondition: an item of id 0, a null thing, x at 65535, and floor 16.
    // None may make a tile or reach a view.
    g_map.addThing(item(0), {100, 100, 7});
    g_map.addThing(nullptr, {100, 100, 7});
    g_map.addThing(item(worldtypes::Ground), {65535, 100, 7});
    g_map.addThing(item(worldtypes::Ground), {100, 100, 16});
    EXPECT_TRUE(g_map.getTiles(-1).empty());
    EXPECT_TRUE(m_view->calls.empty());
}

TEST_F(MapThingsTest, MissilesFlyInTheirFloorsListAndMakeNoTile)
{
    const auto first = Missile::create(1);
    const auto second = Missile::create(1);
    const auto third = Missile::create(1);
    for (const auto& missile : {first, second, third})
        g_map.addThing(missile, {100, 100, 7});
    g_map.addThing(Missile::create(1), {65535, 100, 7});
    EXPECT_EQ(g_map.getFloorMissiles(7), (std::vector<MissilePtr>{first, second, third}));
    EXPECT_EQ(first->getPosition(), Position(100, 100, 7));
    EXPECT_FALSE(g_map.getTile({100, 100, 7}));

    // The middle missile goes, to show that the others keep their order.
    EXPECT_TRUE(g_map.removeThing(second));
    EXPECT_FALSE(g_map.removeThing(second));
    EXPECT_EQ(g_map.getFloorMissiles(7), (std::vector<MissilePtr>{first, third}));
    EXPECT_TRUE(g_map.getFloorMissiles(6).empty());
    EXPECT_TRUE(g_map.getFloorMissiles(200).empty());
    EXPECT_TRUE(m_view->calls.empty());
}

TEST_F(MapThingsTest, WithoutFloatingEffectsAnEffectNeedsAGround)
{
    // An effect shows when floating effects are on or the tile has a ground, so only the last row,
    // with neither, drops it.
    const struct
    {
        bool floating;
        bool ground;
        bool shown;
    } cases[] = {{true, false, true}, {true, true, true}, {false, true, true}, {false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "floating " << c.floating << " ground " << c.ground);
        const Position position(100, 100, 7);
        g_map.setFloatingEffect(c.floating);
        if (c.ground)
            put(worldtypes::Ground, position);
        const auto effect = Effect::create(worldtypes::Effect);
        g_map.addThing(effect, position);
        const TilePtr& tile = g_map.getTile(position);
        EXPECT_EQ(tile && tile->getEffect(worldtypes::Effect) == effect, c.shown);
        // A dropped effect leaves no tile behind.
        EXPECT_EQ(bool(tile), c.shown || c.ground);
        // Without this the ground of one case would still lie there in the next, and the last case
        // would find one.
        g_map.clean();
    }
}

TEST_F(MapThingsTest, RemovingByStackPositionNeedsATileAndAThing)
{
    const Position position(100, 100, 7);
    EXPECT_FALSE(g_map.removeThingByPos(position, 0));
    const auto ground = put(worldtypes::Ground, position);
    EXPECT_FALSE(g_map.removeThingByPos(position, 1));
    EXPECT_FALSE(g_map.removeThingByPos(position, -1));
    EXPECT_TRUE(g_map.removeThingByPos(position, 0));
    // The tile outlives its last thing: it is still found, only empty.
    EXPECT_TRUE(g_map.getTile(position)->isEmpty());
    EXPECT_FALSE(g_map.removeThingByPos({65535, 0, 7}, 0));
}

TEST_F(MapThingsTest, AHangingItemTakesTheHookOfItsMapTile)
{
    const Position position(100, 100, 7);
    // The wall goes first, so the picture lands on a tile that already has a hook.
    put(worldtypes::Wall, position);
    const auto picture = put(worldtypes::Picture, position);
    EXPECT_EQ(picture->getTile(), g_map.getTile(position));
    EXPECT_EQ(picture->getPatternX(), 1);
}

TEST_F(MapThingsTest, ItemsAreFoundByIdOneAPosition)
{
    // Four coins lie on three positions. The result has one entry a position, so limits of 4 and
    // 10 both give 3. A limit of 0 still gives 1, the same as a limit of 1.
    put(worldtypes::Coins, {100, 100, 7});
    put(worldtypes::Coins, {100, 100, 7});
    put(worldtypes::Coins, {200, 100, 7});
    put(worldtypes::Coins, {100, 100, 3});
    put(worldtypes::Common, {300, 100, 7});
    const struct
    {
        uint16_t id;
        uint32_t max;
        size_t found;
    } cases[] = {
        {worldtypes::Coins, 1, 1}, {worldtypes::Coins, 0, 1},    {worldtypes::Coins, 10, 3},
        {worldtypes::Coins, 4, 3}, {worldtypes::Common, 10, 1}, {worldtypes::Ground, 10, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " max " << c.max);
        const auto found = g_map.findItemsById(c.id, c.max);
        EXPECT_EQ(found.size(), c.found);
        for (const auto& [position, item] : found) {
            EXPECT_EQ(item->getId(), c.id);
            EXPECT_EQ(item->getPosition(), position);
        }
    }
    // Both coins of one tile count: the second match ends a search of two.
    g_map.clean();
    put(worldtypes::Coins, {100, 100, 7});
    put(worldtypes::Coins, {100, 100, 7});
    put(worldtypes::Coins, {101, 100, 7});
    EXPECT_EQ(g_map.findItemsById(worldtypes::Coins, 2).size(), 1u);
}

TEST_F(MapThingsTest, ColoursGoToItemsOnly)
{
    const auto coins = put(worldtypes::Coins, {100, 100, 7});
    const Color red(255, 0, 0);
    g_map.colorizeThing(coins, red);
    EXPECT_EQ(coins->getColor(), red);
    g_map.removeThingColor(coins);
    EXPECT_EQ(coins->getColor(), Color::white);
    g_map.colorizeThing(nullptr, red);
    g_map.removeThingColor(nullptr);
}

TEST_F(MapThingsTest, TheLightAndTheSwitchesAreKept)
{
    EXPECT_EQ(g_map.getLight().intensity, 0);
    EXPECT_EQ(g_map.getLight().color, 215);
    g_map.setLight({100, 30});
    EXPECT_EQ(g_map.getLight().intensity, 100);
    EXPECT_EQ(g_map.getLight().color, 30);
    EXPECT_EQ(m_view->calls, (std::vector<std::string>{"light"}));

    EXPECT_TRUE(g_map.isDrawingFloatingEffects());
    g_map.setFloatingEffect(false);
    EXPECT_FALSE(g_map.isDrawingFloatingEffects());

    // The opacity belongs to the global painter, so without endGhostMode later drawing would stay
    // at 0.5.
    g_map.beginGhostMode(0.5f);
    EXPECT_FLOAT_EQ(g_painter.getOpacity(), 0.5f);
    g_map.endGhostMode();
    EXPECT_FLOAT_EQ(g_painter.getOpacity(), 1.0f);
}

TEST_F(MapThingsTest, AViewIsToldOnceAndNoMoreOnceRemoved)
{
    // The fixture has added this view already. If the map kept it twice, the two placements would
    // leave four calls and not two.
    g_map.addMapView(m_view);
    const auto other = std::make_shared<RecordingView>();
    g_map.addMapView(other);
    put(worldtypes::Ground, {100, 100, 7});
    g_map.removeMapView(other);
    put(worldtypes::Ground, {101, 100, 7});
    EXPECT_EQ(m_view->calls.size(), 2u);
    EXPECT_EQ(other->calls, (std::vector<std::string>{"tile 100,100,7 thing 0"}));
    g_map.notifyTileChange({65535, 0, 7}, nullptr, TileChange::Cleaned);
    EXPECT_EQ(m_view->calls.size(), 2u);
}

namespace {

std::vector<Point> patternCells(const std::string& pattern, Kvn::Direction direction)
{
    // A failed read becomes one cell far outside the patterns here, so it cannot pass for a
    // pattern that selects nothing.
    const auto cells = readSpectatorPattern(pattern, direction);
    return cells ? *cells : std::vector<Point>{Point(-99, -99)};
}

} // namespace

TEST_F(MapThingsTest, PatternsSelectCellsAroundTheCentre)
{
    // Offsets count from the middle cell and come out row by row, left to right. In NNN/E1W/SSS
    // facing east, E matches the direction and gives (-1, 0), 1 gives the centre, and W gives
    // nothing. Facing south-east no letter matches and only the 1 is left. Letters work in either
    // case, and + selects like 1.
    const struct
    {
        const char* pattern;
        Kvn::Direction direction;
        std::vector<Point> cells;
    } cases[] = {
        {"010\n111\n010", Kvn::North, {{0, -1}, {-1, 0}, {0, 0}, {1, 0}, {0, 1}}},
        {"NNN/E1W/SSS", Kvn::East, {{-1, 0}, {0, 0}}},
        {"nnn/e1w/sss", Kvn::North, {{-1, -1}, {0, -1}, {1, -1}, {0, 0}}},
        {"NNN/E1W/SSS", Kvn::SouthEast, {{0, 0}}},
        {"+-+", Kvn::North, {{-1, 0}, {1, 0}}},
        {"1", Kvn::North, {{0, 0}}},
        // A row of one cell closes like any other: one column, three rows.
        {"1\n1\n1", Kvn::North, {{0, -1}, {0, 0}, {0, 1}}},
        // Separators after an empty row count for nothing.
        {"\n\n 101 \n\n 010 ;; 101 \n", Kvn::North, {{-1, -1}, {1, -1}, {0, 0}, {-1, 1}, {1, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(patternCells(c.pattern, c.direction), c.cells);
    }
}

TEST_F(MapThingsTest, BadPatternsLogTheirErrorAndSelectNothing)
{
    // Uneven rows take precedence over even sizes: 111 over 11 also has an even height, yet it
    // gets the message that quotes the pattern. An empty pattern is 0 by 0, and 0 is not odd.
    const struct
    {
        const char* pattern;
        const char* error;
    } cases[] = {
        {"111\n11", "Invalid pattern for getSpectatorsByPattern: 111\n11"},
        {"111\n1\n111", "Invalid pattern for getSpectatorsByPattern: 111\n1\n111"},
        {"11\n11", "Invalid pattern for getSpectatorsByPattern, width and height should be odd (height: 2 width: 2)"},
        {"111\n111", "Invalid pattern for getSpectatorsByPattern, width and height should be odd (height: 2 width: 3)"},
        {"", "Invalid pattern for getSpectatorsByPattern, width and height should be odd (height: 0 width: 0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        LogCapture log;
        EXPECT_FALSE(readSpectatorPattern(c.pattern, Kvn::North));
        EXPECT_NE(log.text().find(c.error), std::string::npos) << log.text();
    }
}
