/*
 * Checks the map's path searches: the direct findPath(), the static findPathInternal() that works
 * on nodes seeded beforehand, and findPathAsync(), which answers through a callback. Known ground
 * comes either from rows of text drawn by the fixture or from tiles written straight into the
 * minimap. Results are compared as a status and a full list of steps, so a test also fixes which
 * of several possible routes wins.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "pathfindtest.h"
#include "world/minimap.h"

using namespace Kvn;

namespace {

// Rows y 98..102, columns x 99..103 of floor 7: walls at (101, 99) and (101, 100).
const std::vector<std::string> WalledMap = {
    ".....",
    "..#..",
    "..#..",
    ".....",
    ".....",
};
// The start (100, 100) is column 1 of the third row and the goal (102, 100) column 3, with the
// wall at (101, 100) between them.
const Position WalledOrigin(99, 98, 7);

// Besides naming the vector type, the parentheses of this call keep the commas of a braced list
// from splitting the arguments of EXPECT_EQ.
std::vector<Direction> steps(std::initializer_list<Direction> list) { return list; }

} // namespace

namespace Kvn {
// Numbers, not characters, in failure messages.
void PrintTo(Direction direction, std::ostream* os) { *os << int{direction}; }
// Both overloads must stand in the namespace of the enums, because gtest finds PrintTo by
// argument-dependent lookup.
void PrintTo(PathFindResult result, std::ostream* os) { *os << int{result}; }
} // namespace Kvn

namespace {

} // namespace

TEST_F(PathFindTest, FindPathAnswersEachCaseTest)
{
    struct Case
    {
        const char* name;
        Position origin;
        std::vector<std::string> rows;
        Position goal;
        int complexity;
        int flags;
        std::vector<Direction> path;
        // Qualified because a global struct, used in the asynchronous test below, has the same
        // name as this enum.
        Kvn::PathFindResult status;
    };
    const Position start(100, 100, 7);
    // In a map drawn from here the start is column 1 of the second row. In the corridor that puts
    // the creature at (101, 100), right between the start and the goal (102, 100), and the walls
    // leave no way round it.
    const Position row99(99, 99, 7);
    const std::vector<std::string> corridor = {"#####", "#.c.#", "#####"};
    // The route round the walls goes down to (100, 101), along to (102, 101) and up to the goal,
    // four steps, where the way over the top would take six. In the last two cases the goal is one
    // diagonal away: it is taken when (101, 100) and (100, 101) are both walls, but on open ground
    // two straight steps are cheaper. The expected South, East also settles the tie with East,
    // South.
    const Case cases[] = {
        {"around the walls", WalledOrigin, WalledMap, {102, 100, 7}, 1000, 0, steps({South, East, East, North}),
         PathFindFound},
        {"same position", WalledOrigin, WalledMap, start, 1000, 0, {}, PathFindSamePosition},
        {"another floor", WalledOrigin, WalledMap, {102, 100, 6}, 1000, 0, {}, PathFindOtherFloor},
        {"complexity 0", WalledOrigin, WalledMap, {102, 100, 7}, 0, 0, {}, PathFindTooComplex},
        {"wall goal", WalledOrigin, WalledMap, {101, 100, 7}, 1000, 0, {}, PathFindNoWay},
        {"wall goal whatever the flags", WalledOrigin, WalledMap, {101, 100, 7}, 1000, 31, {}, PathFindNoWay},
        {"no tile at the goal", WalledOrigin, WalledMap, {104, 100, 7}, 1000, 0, {}, PathFindNoWay},
        {"creature in the way", row99, corridor, {102, 100, 7}, 1000, 0, {}, PathFindNoWay},
        // A creature's tile is also not walkable unless creatures are ignored.
        {"creatures allowed", row99, corridor, {102, 100, 7}, 1000, PathFindAllowCreatures, {}, PathFindNoWay},
        {"creatures and non-walkable allowed", row99, corridor, {102, 100, 7}, 1000,
         PathFindAllowCreatures | PathFindAllowNonWalkable, steps({East, East}), PathFindFound},
        {"creatures ignored", row99, corridor, {102, 100, 7}, 1000, PathFindIgnoreCreatures, steps({East, East}),
         PathFindFound},
        {"creature goal", start, {".c"}, {101, 100, 7}, 1000, PathFindAllowCreatures, {}, PathFindNoWay},
        {"creature goal ignored", start, {".c"}, {101, 100, 7}, 1000, PathFindIgnoreCreatures, steps({East}),
         PathFindFound},
        {"a diagonal where no straight way is", row99, {"...", "..#", ".#."}, {101, 101, 7}, 1000, 0,
         steps({SouthEast}), PathFindFound},
        {"two straight steps before a diagonal", row99, {"...", "...", "..."}, {101, 101, 7}, 1000, 0,
         steps({South, East}), PathFindFound},
    };
    for (const Case& c : cases) {
        // Walls and creatures of the previous case would otherwise remain and change the route.
        g_map.clean();
        draw(c.origin, c.rows);
        const auto [path, status] = g_map.findPath(start, c.goal, c.complexity, c.flags);
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(path, c.path) << c.name;
    }
}

TEST_F(PathFindTest, StepsCostTheirSpeedOnceStraightAndThriceDiagonalTest)
{
    // Outside the aware area the minimap tells. From (500, 500) to
    // (501, 501) with (500, 501) blocked: the diagonal costs 3 at speed 100;
    // the way through (501, 500) costs its speed / 100 plus 1 for the last
    // straight step at speed 100.
    const auto seen = [](const Position& position, uint8_t flags, uint8_t speed) {
        // The minimap keeps the speed in tens, so 10 stands for speed 100 and 19 for 190.
        g_minimap.getOrCreateBlock(position)->updateTile(position.x, position.y, MinimapTile{flags, 0, speed});
    };
    // The test depends on this: the tiles written below are meant to decide the search, which
    // holds outside the aware area.
    ASSERT_FALSE(g_map.isInAwareArea({500, 500, 7}));
    struct Case
    {
        uint8_t speedTens;
        std::vector<Direction> path;
    };
    // The two speeds bracket the diagonal's cost of 3. At 190 the straight way costs 1.9 + 1 = 2.9
    // and wins; at 210 it costs 2.1 + 1 = 3.1 and the diagonal wins.
    const Case cases[] = {{19, steps({East, South})}, {21, steps({SouthEast})}};
    for (const Case& c : cases) {
        seen({500, 500, 7}, MinimapTileWasSeen, 10);
        seen({501, 501, 7}, MinimapTileWasSeen, 10);
        seen({500, 501, 7}, MinimapTileWasSeen | MinimapTileNotWalkable, 10);
        seen({501, 500, 7}, MinimapTileWasSeen, c.speedTens);
        const auto [path, status] = g_map.findPath({500, 500, 7}, {501, 501, 7}, 1000, 0);
        EXPECT_EQ(status, PathFindFound) << int{c.speedTens};
        EXPECT_EQ(path, c.path) << int{c.speedTens};
    }
    // Three straight steps at speed 100 (3) against two diagonals (6).
    for (int x = 500; x <= 503; ++x)
        seen({x, 500, 7}, MinimapTileWasSeen, 10);
    // This second row, one to the north, opens the rival route: northeast, east along y 499, then
    // southeast to the goal.
    for (int x = 500; x <= 503; ++x)
        seen({x, 499, 7}, MinimapTileWasSeen, 10);
    // The first loop has also rewritten (501, 500), which the last case left at speed 210, so the
    // straight row costs 1 a step.
    const auto [straight, status] = g_map.findPath({500, 500, 7}, {503, 500, 7}, 1000, 0);
    EXPECT_EQ(status, PathFindFound);
    EXPECT_EQ(straight, steps({East, East, East}));
}

TEST_F(PathFindTest, UnseenCellsAreCrossedOnlyWithTheirFlagTest)
{
    const auto seen = [](const Position& position) {
        g_minimap.getOrCreateBlock(position)->updateTile(position.x, position.y, MinimapTile{MinimapTileWasSeen, 0, 10});
    };
    seen({500, 500, 7});
    seen({502, 500, 7});
    // The cell (501, 500) between the two is left unwritten, and every other way round is unseen
    // as well.
    EXPECT_EQ(g_map.findPath({500, 500, 7}, {502, 500, 7}, 1000, 0).second, PathFindNoWay);
    const auto [path, status] = g_map.findPath({500, 500, 7}, {502, 500, 7}, 1000, PathFindAllowNotSeenTiles);
    EXPECT_EQ(status, PathFindFound);
    EXPECT_EQ(path, steps({East, East}));
}

TEST_F(PathFindTest, InternalSearchStopsBeforeTheFirstUnseenCellTest)
{
    // Known tiles from x 100 to 103; the goal at 106 was seen on the
    // minimap, the cells before it never were.
    draw({100, 100, 7}, {"...."});
    const Position goal(106, 100, 7);
    g_minimap.getOrCreateBlock(goal)->updateTile(goal.x, goal.y, MinimapTile{MinimapTileWasSeen, 0, 10});
    const Position start(100, 100, 7);
    // The search takes place in two stages: seedPathNodes() gathers the nodes for this start and
    // goal, and the static search receives them as an argument.
    const auto result = Map::findPathInternal(start, goal, g_map.seedPathNodes(start, goal));
    EXPECT_EQ(result->status, PathFindFound);
    // The status is PathFindFound although the path ends at x 103, the last tile before the unseen
    // 104 and 105. The destination still holds the goal at 106, so the status alone does not tell
    // a caller that the steps reach it.
    EXPECT_EQ(result->path, steps({East, East, East}));
    EXPECT_EQ(result->start, start);
    EXPECT_EQ(result->destination, goal);
    EXPECT_GT(result->complexity, 0);
}

TEST_F(PathFindTest, AsyncSearchAnswersOnTheLogicThreadTest)
{
    draw(WalledOrigin, WalledMap);
    struct Answer
    {
        PathFindResultPtr result;
        std::thread::id thread;
    };
    std::vector<Answer> answers;
    // The thread is noted with each answer because the test must show where the callback ran, not
    // just that it did.
    const auto collect = [&answers](const PathFindResultPtr& result) {
        answers.push_back({result, std::this_thread::get_id()});
    };
    g_map.findPathAsync({100, 100, 7}, {102, 100, 7}, collect);
    g_map.findPathAsync({100, 100, 7}, {100, 100, 7}, collect);
    g_map.findPathAsync({100, 100, 7}, {102, 100, 6}, collect);
    g_map.findPathAsync({100, 100, 7}, {101, 100, 7}, collect);
    // This covers the requests that need no long search too, such as the same position: their
    // answers also wait for the dispatcher.
    EXPECT_TRUE(answers.empty()) << "a callback ran before the call returned";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The callbacks run from poll(), so this thread has to keep polling while it waits. The
    // deadline turns a lost answer into a failed assertion instead of an endless loop, and the
    // short sleep leaves time for the search.
    while (answers.size() < 4 && std::chrono::steady_clock::now() < deadline) {
        g_dispatcher.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(answers.size(), 4u);
    PathFindResultPtr found;
    // The leading colons pick the global struct with path and status; the using directive also
    // brings in the enum of that name.
    std::vector<::PathFindResult> quick;
    for (const Answer& answer : answers) {
        EXPECT_EQ(answer.thread, std::this_thread::get_id());
        // The routed answer may arrive at any point among the others, so it is picked out by its
        // destination. The remaining three are expected in the order they were requested.
        if (answer.result->destination == Position(102, 100, 7))
            found = answer.result;
        else
            quick.push_back(*answer.result);
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(found->status, PathFindFound);
    EXPECT_EQ(found->path, steps({South, East, East, North}));
    ASSERT_EQ(quick.size(), 3u);
    // Same position 1; another floor and a wall goal no way.
    EXPECT_EQ(quick[0].status, PathFindSamePosition);
    // For this same start and goal the direct findPath() answers PathFindOtherFloor, so code that
    // handles both calls cannot rely on one status for another floor.
    EXPECT_EQ(quick[1].status, PathFindNoWay);
    EXPECT_EQ(quick[2].status, PathFindNoWay);
}
