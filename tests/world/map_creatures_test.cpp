/*
 * Checks how the map keeps creatures by id and on tiles as two separate records, how it finds
 * those around a position, and what a change of centre or a clean-up does to them. The tests place
 * creatures with distinct ids and compare the returned lists cell by cell, so the row by row order
 * of a query is checked too. The local player is reached through a shared lookup function, which
 * teardown clears before the map goes.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "common/logcapture.h"
#include "maptest.h"
#include "world/creature.h"
#include "world/localplayer.h"
#include "world/worldlookups.h"

namespace {

// Creatures the map knows, each on its tile.
class MapCreaturesTest : public MapTest
{
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        g_lua.registerClass<Creature, Thing>();
        g_lua.registerClass<Player, Creature>();
        g_lua.registerClass<LocalPlayer, Player>();
    }
    void TearDown() override
    {
        // The function captures the test's player by shared pointer, so the player would outlive
        // the test if it stayed set.
        g_worldLookups.localPlayer = nullptr;
        MapTest::TearDown();
    }

    // The id is set before addCreature, which files the creature under it. Counting up keeps ids
    // distinct; a repeated one would push the earlier creature out of the lookup.
    CreaturePtr place(const Position& position)
    {
        const auto creature = Creature::create();
        creature->setId(++m_lastId);
        g_map.addCreature(creature);
        g_map.addThing(creature, position);
        return creature;
    }

    // "x,y" of each creature in the list's order.
    static std::vector<std::string> cellsOf(const CreatureList& creatures)
    {
        std::vector<std::string> cells;
        for (const auto& creature : creatures)
            cells.push_back(fmt::format("{},{}", creature->getPosition().x, creature->getPosition().y));
        return cells;
    }

    uint32_t m_lastId{0x10000000};
};

} // namespace

TEST_F(MapCreaturesTest, CreaturesAreKnownByIdUntilForgotten)
{
    const auto first = Creature::create();
    first->setId(7);
    const auto second = Creature::create();
    second->setId(7);
    g_map.addCreature(first);
    EXPECT_EQ(g_map.getCreatureById(7), first);
    g_map.addCreature(second);
    EXPECT_EQ(g_map.getCreatureById(7), second);
    EXPECT_FALSE(g_map.getCreatureById(8));

    g_map.removeCreatureById(8);
    g_map.removeCreatureById(7);
    EXPECT_FALSE(g_map.getCreatureById(7));

    // A creature that was given no id is filed under 0. Removing id 0 does nothing, so it is still
    // found.
    const auto zero = Creature::create();
    g_map.addCreature(zero);
    g_map.removeCreatureById(0);
    EXPECT_EQ(g_map.getCreatureById(0), zero);
}

TEST_F(MapCreaturesTest, ACreatureLeftOutOfTheAwareAreaLeavesItsTileAndStaysKnown)
{
    g_map.setCentralPosition({100, 100, 7});
    const auto near = place({105, 100, 7});
    const auto far = place({140, 100, 7});
    // The far creature could be placed out of range; only this change of centre drops its tile.
    // The range ends 9 cells to the right, at 110, so 105 stays and 140 goes.
    g_map.setCentralPosition({101, 100, 7});
    EXPECT_FALSE(g_map.getTile({140, 100, 7}));
    EXPECT_EQ(g_map.getCreatureById(far->getId()), far);
    EXPECT_EQ(g_map.getTile({105, 100, 7})->getTopCreature(), near);

    const auto information = std::make_shared<UIWidget>();
    near->setWidgetInformation(information);
    // Unlike a change of centre, this forgets the creatures as well and destroys the widget tied
    // to one.
    g_map.cleanDynamicThings();
    EXPECT_FALSE(g_map.getCreatureById(near->getId()));
    EXPECT_FALSE(g_map.getTile({105, 100, 7}));
    EXPECT_FALSE(near->getWidgetInformation());
    EXPECT_TRUE(information->isDestroyed());
}

TEST_F(MapCreaturesTest, SpectatorsAreTheCreaturesOfTheAwareBox)
{
    g_map.setCentralPosition({100, 100, 7});
    for (const Position& position : {Position(92, 94, 7), Position(109, 107, 7), Position(91, 100, 7),
                                     Position(110, 100, 7), Position(100, 93, 7), Position(100, 108, 7),
                                     Position(100, 100, 6), Position(100, 100, 8)})
        place(position);
    // The box reaches 8 left, 6 up, 9 right and 7 down: x 92 to 109, y 94 to 107. The first two
    // creatures stand in its corners, the next four one cell past a side. With several floors,
    // floor 6 is added and listed first, while floor 8 lies below what a centre on floor 7 covers.
    const struct
    {
        bool multiFloor;
        std::vector<std::string> cells;
    } cases[] = {{false, {"92,94", "109,107"}}, {true, {"100,100", "92,94", "109,107"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.multiFloor);
        EXPECT_EQ(cellsOf(g_map.getSpectators({100, 100, 7}, c.multiFloor)), c.cells);
    }
}

TEST_F(MapCreaturesTest, RangesAreCountedOnEachSideOfTheCentre)
{
    for (int y = 98; y <= 102; ++y) {
        for (int x = 98; x <= 102; ++x)
            place({x, y, 7});
    }
    const Position centre(100, 100, 7);
    EXPECT_EQ(cellsOf(g_map.getSpectatorsInRange(centre, false, 0, 0)), (std::vector<std::string>{"100,100"}));
    EXPECT_EQ(g_map.getSpectatorsInRange(centre, false, 1, 1).size(), 9u);
    // The four numbers reach left, right, up and down, giving x 100 to 102 and y 99 to 100.
    EXPECT_EQ(cellsOf(g_map.getSpectatorsInRangeEx(centre, false, 0, 2, 1, 0)),
              (std::vector<std::string>{"100,99", "101,99", "102,99", "100,100", "101,100", "102,100"}));
    // A box beyond the plane is cut to it.
    EXPECT_EQ(g_map.getSpectatorsInRange(centre, false, 2000000000, 2).size(), 25u);
    EXPECT_TRUE(g_map.getSpectatorsInRange({65535, 65535, 7}, false, 1, 1).empty());
}

TEST_F(MapCreaturesTest, ACreatureOnTwoTilesIsASpectatorOnce)
{
    const auto creature = place({100, 100, 7});
    g_map.ensureTile({101, 100, 7})->addThing(creature, -1);
    const auto other = place({101, 100, 7});
    // The box meets the creature on both tiles but lists it only where it is met first.
    EXPECT_EQ(g_map.getSpectatorsInRange({100, 100, 7}, false, 1, 1), (CreatureList{creature, other}));
}

TEST_F(MapCreaturesTest, PatternsPickTheCreaturesOfTheirCells)
{
    for (int y = 99; y <= 101; ++y) {
        for (int x = 99; x <= 101; ++x)
            place({x, y, 7});
    }
    const Position centre(100, 100, 7);
    EXPECT_EQ(cellsOf(g_map.getSpectatorsByPattern(centre, "010\n111\n010", Kvn::North)),
              (std::vector<std::string>{"100,99", "99,100", "100,100", "101,100", "100,101"}));
    // A letter picks its cell only when it matches the direction given, and 1 picks it for either.
    // East takes the E at 99,100 and the 1 in the middle; the grid itself is not turned.
    EXPECT_EQ(cellsOf(g_map.getSpectatorsByPattern(centre, "NNN/E1W/SSS", Kvn::East)),
              (std::vector<std::string>{"99,100", "100,100"}));
    LogCapture log;
    EXPECT_TRUE(g_map.getSpectatorsByPattern(centre, "11\n11", Kvn::North).empty());
    EXPECT_TRUE(g_map.getSpectatorsByPattern(centre, "111\n11", Kvn::North).empty());
    EXPECT_NE(log.text().find("(height: 2 width: 2)"), std::string::npos);
    EXPECT_NE(log.text().find("getSpectatorsByPattern: 111\n11"), std::string::npos);
}

TEST_F(MapCreaturesTest, AColourOnACreatureGoesToTheTopItemOfItsTile)
{
    const Position position(100, 100, 7);
    put(worldtypes::Ground, position);
    const auto coins = put(worldtypes::Coins, position);
    const auto creature = place(position);
    const Color red(255, 0, 0);
    // The creature only leads to the tile. Its coins take the colour, and removing it by the same
    // creature turns them white again.
    g_map.colorizeThing(creature, red);
    EXPECT_EQ(coins->getColor(), red);
    g_map.removeThingColor(creature);
    EXPECT_EQ(coins->getColor(), Color::white);

    // A tile whose top thing is the creature itself colours nothing.
    const auto alone = place({101, 100, 7});
    g_map.colorizeThing(alone, red);
    EXPECT_EQ(g_map.getTile({101, 100, 7})->getTopThing(), alone);
}

TEST_F(MapCreaturesTest, ALocalPlayerTheServerLeftOffItsTileIsPutAtTheCentre)
{
    const auto player = std::make_shared<LocalPlayer>();
    player->setId(1);
    g_worldLookups.localPlayer = [player] { return player; };
    g_map.setCentralPosition({101, 100, 7});
    g_map.addThing(player, {101, 100, 7});
    g_dispatcher.poll();

    // On its tile it stays, wherever the centre goes.
    g_map.setCentralPosition({100, 100, 7});
    g_dispatcher.poll();
    EXPECT_EQ(player->getPosition(), Position(101, 100, 7));

    // Off every tile it is brought to the centre once the handlers ran.
    g_map.removeThing(player);
    g_dispatcher.poll();
    g_map.setCentralPosition({100, 101, 7});
    // The change of centre only queues the placement; the player moves in the next poll, so code
    // running in between still sees the old position.
    EXPECT_EQ(player->getPosition(), Position(101, 100, 7));
    g_dispatcher.poll();
    EXPECT_EQ(player->getPosition(), Position(100, 101, 7));
    EXPECT_FALSE(player->isRemoved());
}
