/*
 * Checks findEveryPath(), which maps the text of each reached position to the position before it,
 * the direction of the last step, the number of steps and the cost. Following the previous
 * positions back leads to the start, whose own is empty and whose direction is -1. Options are
 * passed as strings, and the tests cover how they change costs, limits and the handling of
 * creatures.
 */
#include <gtest/gtest.h>

#include "pathfindtest.h"

using namespace Kvn;

namespace {

using Options = std::map<std::string, std::string>;

// The keys come out sorted as text by std::map, not in the order the search reached them.
std::vector<std::string> keysOf(const std::map<std::string, EveryPathEntry>& result)
{
    std::vector<std::string> keys;
    for (const auto& [key, entry] : result)
        keys.push_back(key);
    return keys;
}

} // namespace

TEST_F(PathFindTest, EveryPathListsEachReachedPositionOnceTest)
{
    draw({99, 99, 7}, {"...", "...", "..."});
    const auto result = g_map.findEveryPath({100, 100, 7}, 1, {});
    // One step in any direction from the middle covers the whole 3 by 3 map, and the start has an
    // entry of its own.
    ASSERT_EQ(result.size(), 9u);
    // Ground speed 150: a straight step costs it once, a diagonal thrice.
    EXPECT_EQ(result.at("100,100,7"), (EveryPathEntry{"", -1, 0, 0}));
    EXPECT_EQ(result.at("101,100,7"), (EveryPathEntry{"100,100,7", East, 1, 150}));
    EXPECT_EQ(result.at("101,101,7"), (EveryPathEntry{"100,100,7", SouthEast, 1, 450}));
    EXPECT_EQ(result.at("99,99,7"), (EveryPathEntry{"100,100,7", NorthWest, 1, 450}));

    // "ignoreCost": every step costs 1.
    EXPECT_EQ(g_map.findEveryPath({100, 100, 7}, 1, {{"ignoreCost", "1"}}).at("101,101,7").cost, 1);
    // Switches set to "0" or "" are off.
    EXPECT_EQ(g_map.findEveryPath({100, 100, 7}, 1, {{"ignoreCost", "0"}}).at("101,101,7").cost, 450);
    EXPECT_EQ(g_map.findEveryPath({100, 100, 7}, 1, {{"ignoreCost", ""}}).at("101,101,7").cost, 450);
}

TEST_F(PathFindTest, EveryPathStopsAtTheDestinationOrGoesOnByTheMarginTest)
{
    draw({100, 100, 7}, {".........."}); // x 100..109
    const Position start(100, 100, 7);
    // The limit of 20 steps exceeds the nine the row allows, so without options the map's edge
    // ends the search. The count includes the start.
    const auto reached = [&](const Options& options) { return keysOf(g_map.findEveryPath(start, 20, options)).size(); };
    EXPECT_EQ(reached({}), 10u);
    EXPECT_EQ(reached({{"destination", "102,100,7"}}), 3u);
    // Four steps beyond the destination's two.
    EXPECT_EQ(reached({{"destination", "102,100,7"}, {"marginMin", "1"}}), 7u);
    // The start, two steps and four more make 7. An empty margin has the same effect as "1", so
    // unlike the switches above it counts by being present.
    EXPECT_EQ(reached({{"destination", "102,100,7"}, {"marginMax", ""}}), 7u);
    // A destination that is not three integers is no destination.
    EXPECT_EQ(reached({{"destination", "102,100"}}), 10u);
    EXPECT_EQ(reached({{"destination", "102,x,7"}}), 10u);
    // Within a straight-line distance of 3 of (100, 100, 7).
    EXPECT_EQ(reached({{"maxDistanceFrom", "100,100,7,3"}}), 4u);
    // Without the fourth number there is no distance limit, and the whole row is reached.
    EXPECT_EQ(reached({{"maxDistanceFrom", "100,100,7"}}), 10u);
}

TEST_F(PathFindTest, EveryPathListsACreatureOnlyWithIgnoreLastCreatureTest)
{
    draw({100, 100, 7}, {"..c.."});
    const Position start(100, 100, 7);
    EXPECT_EQ(keysOf(g_map.findEveryPath(start, 10, {})), (std::vector<std::string>{"100,100,7", "101,100,7"}));

    const auto last = g_map.findEveryPath(start, 10, {{"ignoreLastCreature", "1"}});
    EXPECT_EQ(keysOf(last), (std::vector<std::string>{"100,100,7", "101,100,7", "102,100,7"}));
    // The step to (101, 100) costs the ground's 150, but the step onto the creature's cell costs
    // 100. The cells behind the creature stay out of the list.
    EXPECT_EQ(last.at("102,100,7"), (EveryPathEntry{"101,100,7", East, 2, 150 + 100}));

    EXPECT_EQ(keysOf(g_map.findEveryPath(start, 10, {{"ignoreCreatures", "1"}})).size(), 5u);
}
