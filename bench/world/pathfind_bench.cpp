// The map's path search against a plain shortest-path search with
// std::priority_queue and std::unordered_map over the same cells and costs,
// on an open area and on a maze; and the auto walk's search handed to the
// worker pool against the same search run inline, at its iteration cap.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <queue>
#include <random>
#include <thread>
#include <unordered_map>
#include <vector>

#include "common/pairedrounds.h"
#include "events/eventdispatcher.h"
#include "world/map.h"
#include "world/minimap.h"

namespace {

constexpr uint8_t Floor = 7;
// Shifts the grid away from coordinate zero: cell (0, 0) becomes (1000, 1000, 7), so the
// neighbours a search looks at beyond the edge, such as x = 999, are still ordinary positions.
constexpr int Origin = 1000;

// The cells as the minimap keeps them: far from the (unset) central
// position, so every search reads them there.
class MinimapGrid
{
public:
    // `walls[y][x]` true for a cell that is not walkable.
    explicit MinimapGrid(const std::vector<std::vector<bool>>& walls)
    {
        g_minimap.init();
        for (size_t y = 0; y < walls.size(); ++y) {
            for (size_t x = 0; x < walls[y].size(); ++x) {
                // Walls carry the seen flag too. Cells outside the grid are not written here and
                // so lack it, and plainSearch takes a cell without it as closed: that is what
                // bounds the open area.
                const uint8_t flags = walls[y][x] ? MinimapTileWasSeen | MinimapTileNotWalkable : MinimapTileWasSeen;
                const Position position = at(static_cast<int>(x), static_cast<int>(y));
                g_minimap.getOrCreateBlock(position)->updateTile(position.x, position.y, MinimapTile{flags, 0, 10});
            }
        }
    }
    // The cells live in the one global minimap, so two grids must not exist at once: the first to
    // go would end the other's minimap.
    ~MinimapGrid() { g_minimap.terminate(); }
    MinimapGrid(const MinimapGrid&) = delete;
    MinimapGrid& operator=(const MinimapGrid&) = delete;

    static Position at(int x, int y) { return Position(Origin + x, Origin + y, Floor); }
};

std::vector<std::vector<bool>> openArea(int side) { return std::vector<std::vector<bool>>(side, std::vector<bool>(side)); }

// A perfect maze of corridors one cell wide, walls between, from a fixed seed.
std::vector<std::vector<bool>> maze(int side)
{
    std::vector<std::vector<bool>> walls(side, std::vector<bool>(side, true));
    std::mt19937 random(7);
    std::vector<std::pair<int, int>> stack{{1, 1}};
    walls[1][1] = false;
    // Depth-first carving: the stack holds the route from (1, 1) to the current cell, and a dead
    // end steps back along it until a cell with an uncut neighbour turns up.
    while (!stack.empty()) {
        const auto [x, y] = stack.back();
        std::vector<std::pair<int, int>> next;
        for (const auto& [dx, dy] : {std::pair{2, 0}, std::pair{-2, 0}, std::pair{0, 2}, std::pair{0, -2}}) {
            const int nx = x + dx;
            const int ny = y + dy;
            // A cell still marked as wall has not been visited, which keeps the maze free of
            // loops. From 1 in steps of two, a side of 64 gives coordinates 1 to 61; rows and
            // columns 62 and 63 stay solid.
            if (nx > 0 && ny > 0 && nx < side - 1 && ny < side - 1 && walls[ny][nx])
                next.emplace_back(nx, ny);
        }
        if (next.empty()) {
            stack.pop_back();
            continue;
        }
        const auto [nx, ny] = next[random() % next.size()];
        // The cell halfway is the wall between the two: going from (1, 1) to (3, 1) opens x = 2, y
        // = 1.
        walls[(y + ny) / 2][(x + nx) / 2] = false;
        walls[ny][nx] = false;
        stack.emplace_back(nx, ny);
    }
    return walls;
}

// A* with the map's costs (speed / 100 straight, three times that diagonal)
// and its straight-line estimate, on the standard containers.
size_t plainSearch(const Position& start, const Position& goal)
{
    struct Entry
    {
        float total;
        float cost;
        Position position;
        // Used through std::greater, which turns the queue round so that the smallest total is on
        // top.
        bool operator>(const Entry& other) const { return total > other.total; }
    };
    struct Visit
    {
        float cost;
        Position previous;
    };
    const auto estimate = [&goal](const Position& p) {
        return std::hypot(static_cast<float>(p.x - goal.x), static_cast<float>(p.y - goal.y));
    };
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    std::unordered_map<Position, Visit, Position::Hasher> visits;
    visits.emplace(start, Visit{0, start});
    open.push({estimate(start), 0, start});
    while (!open.empty()) {
        const Entry entry = open.top();
        open.pop();
        // An entry already queued cannot be lowered, so a cheaper way to a cell is pushed as a
        // second entry. The older one comes out later with a cost above the recorded one and is
        // dropped here.
        if (entry.cost > visits.at(entry.position).cost)
            continue;
        if (entry.position == goal) {
            size_t steps = 0;
            // Counts moves, not cells. A start equal to the goal gives 0, the same answer as no
            // path.
            for (Position p = goal; !(p == start); p = visits.at(p).previous)
                ++steps;
            return steps;
        }
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                if (dx == 0 && dy == 0)
                    continue;
                const Position next(entry.position.x + dx, entry.position.y + dy, entry.position.z);
                const MinimapTile tile = g_minimap.getTile(next);
                if (!tile.hasFlag(MinimapTileWasSeen) || tile.hasFlag(MinimapTileNotWalkable))
                    continue;
                // The cell being entered sets the price. At speed 100 a straight step costs 1 and
                // a diagonal 3, so two straight steps beat one diagonal.
                const float cost = entry.cost + tile.getSpeed() * (dx != 0 && dy != 0 ? 3 : 1) / 100.0f;
                const auto [it, inserted] = visits.try_emplace(next, Visit{cost, entry.position});
                if (!inserted && cost >= it->second.cost)
                    continue;
                // Matters for a known cell now reached more cheaply; a new one already got these
                // values from try_emplace.
                it->second = Visit{cost, entry.position};
                open.push({cost + estimate(next), cost, next});
            }
        }
    }
    return 0;
}

void comparePaths(benchmark::State& state, const std::vector<std::vector<bool>>& walls, const Position& start,
                  const Position& goal)
{
    const MinimapGrid grid(walls);
    size_t plainSteps = 0;
    size_t mapSteps = 0;
    const auto onPlain = [&] { plainSteps = plainSearch(start, goal); };
    const auto onMap = [&] { mapSteps = g_map.findPath(start, goal, 100000, 0).first.size(); };
    pairedrounds::run(state, onPlain, onMap, "map/plain");
    // A failed plain search counts 0 steps, so equality alone would not prove that a path was
    // found. Lengths are compared, not routes, because many routes tie: across the open area the
    // cheapest ones all take 198 straight steps.
    if (mapSteps == 0 || mapSteps != plainSteps)
        state.SkipWithError("the searches disagree");
}

} // namespace

static void BM_FindPathOpenArea(benchmark::State& state)
{
    comparePaths(state, openArea(100), MinimapGrid::at(0, 0), MinimapGrid::at(99, 99));
}
BENCHMARK(BM_FindPathOpenArea)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

static void BM_FindPathMaze(benchmark::State& state)
{
    comparePaths(state, maze(64), MinimapGrid::at(1, 1), MinimapGrid::at(61, 61));
}
BENCHMARK(BM_FindPathMaze)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// The goal walled in on a wide seen area: the search floods until its cap.
static void BM_FindPathAsyncAtItsCap(benchmark::State& state)
{
    static const bool s_dispatcher = (g_dispatcher.init(), true);
    (void)s_dispatcher;
    auto walls = openArea(300);
    for (int x = 199; x <= 201; ++x) {
        // Eight walls ring the open goal. Of the 90000 cells, 89991 can be reached from the start,
        // more than the 50000 checked for below.
        for (int y = 199; y <= 201; ++y)
            walls[y][x] = !(x == 200 && y == 200);
    }
    const MinimapGrid grid(walls);
    const Position start = MinimapGrid::at(10, 10);
    const Position goal = MinimapGrid::at(200, 200);
    int inlineComplexity = 0;
    int asyncComplexity = 0;
    const auto onInline = [&] {
        inlineComplexity = Map::findPathInternal(start, goal, g_map.seedPathNodes(start, goal))->complexity;
    };
    const auto onAsync = [&] {
        bool done = false;
        g_map.findPathAsync(start, goal, [&](const PathFindResultPtr& result) {
            asyncComplexity = result->complexity;
            done = true;
        });
        // The callback writes to locals by reference, so this function must not return before it
        // has run. Polling lets it run on this thread, which the plain bool needs.
        while (!done) {
            g_dispatcher.poll();
            std::this_thread::yield();
        }
    };
    pairedrounds::run(state, onInline, onAsync, "async/inline");
    if (inlineComplexity != 50000 || asyncComplexity != 50000)
        state.SkipWithError("the search did not reach its cap");
}
BENCHMARK(BM_FindPathAsyncAtItsCap)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
