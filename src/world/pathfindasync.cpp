/*
 * Runs a path search on the worker pool and hands the answer to a callback through the dispatcher.
 * findPathAsync answers trivial requests itself; otherwise it copies the start's floor into plain
 * seeds, so the worker reads no tiles. findPathInternal then searches over those seeds and asks
 * the minimap about cells they lack. Both routes finish in postResult.
 */
#include <absl/container/flat_hash_map.h>

#include "core/workerpool.h"
#include "events/eventdispatcher.h"
#include "world/map.h"
#include "world/minimap.h"
#include "world/pathfindsearch.h"
#include "world/tile.h"

namespace {

constexpr int IterationLimit = 49999;
// Cells farther than this beyond the start's distance are not expanded.
constexpr float Detour = 10000.0f;
constexpr int MaxUnseenRun = 50;
constexpr float UnseenStepCost = 2000.0f;

using Node = pathsearch::FloodNode;
using pathsearch::Unreached;

// Queues the callback as a dispatcher event instead of calling it on the thread that finished the
// search.
void postResult(std::function<void(const PathFindResultPtr&)> callback, PathFindResultPtr result)
{
    g_dispatcher.addEvent([callback = std::move(callback), result = std::move(result)] { callback(result); });
}

} // namespace

PathSeedList Map::seedPathNodes(const Position& start, const Position& goal) const
{
    PathSeedList seeds;
    // A floor that does not exist yields an empty list, and indexing m_floors with it would run
    // past the end.
    if (start.z >= m_floors.size())
        return seeds;
    for (const auto& [key, chunk] : m_floors[start.z].chunks) {
        for (const TilePtr& tile : chunk) {
            if (!tile || tile->getPosition() == start)
                continue;
            const Position& position = tile->getPosition();
            // The goal stays open even when not pathable; findPathAsync has already tested it with
            // isPathGoalUsable.
            const bool open = (tile->isWalkable(false) && tile->isPathable()) || position == goal;
            seeds.push_back(PathSeed{position, static_cast<float>(tile->getGroundSpeed()), !open});
        }
    }
    return seeds;
}

void Map::findPathAsync(const Position& start, const Position& goal,
                        std::function<void(const PathFindResultPtr&)> callback) const
{
    if (start == goal || start.z != goal.z || !isPathGoalUsable(goal, false)) {
        // Nothing to search: the answer still comes later, as a search's would.
        auto result = std::make_shared<PathFindResult>();
        result->start = start;
        result->destination = goal;
        // Another floor or an unusable goal keeps the default PathFindNoWay.
        if (start == goal)
            result->status = Kvn::PathFindSamePosition;
        postResult(std::move(callback), std::move(result));
        return;
    }
    // Built before the task is detached, while still on the caller's thread. The shared pointer
    // spares copying the list along with the closure.
    auto seeds = std::make_shared<const PathSeedList>(seedPathNodes(start, goal));
    g_workerPool.detach([start, goal, seeds, callback = std::move(callback)]() mutable {
        postResult(std::move(callback), findPathInternal(start, goal, *seeds));
    });
}

PathFindResultPtr Map::findPathInternal(const Position& start, const Position& goal, const PathSeedList& seeds)
{
    auto result = std::make_shared<PathFindResult>();
    result->start = start;
    result->destination = goal;
    if (start == goal) {
        result->status = Kvn::PathFindSamePosition;
        return result;
    }
    if (start.z != goal.z)
        return result;

    pathsearch::NodeStore<Node> store;
    // A null node is a cell that cannot be entered.
    absl::flat_hash_map<Position, Node*, pathsearch::SpreadPositionHash> nodes;
    nodes.reserve(seeds.size() + 1024);
    for (const PathSeed& seed : seeds) {
        // A blocked seed gets total 0, which no way in can undercut, so it is never entered. An
        // open one starts at Unreached and takes the first way found.
        Node& node = store.emplace_back(Node{seed.stepCost, seed.blocked ? 0.0f : Unreached, seed.position});
        nodes.emplace(seed.position, &node);
    }
    pathsearch::OpenList<Node> open;
    Node* startNode = &store.emplace_back(Node{1.0f, 0.0f, start});
    // Replaces a seed at the start, if there is one. With total 0 the start never gains a
    // predecessor, which ends the walk back from the goal.
    nodes.insert_or_assign(start, startNode);
    open.push(startNode);
    const float startDistance = pathsearch::distance(start, goal);

    int counter = IterationLimit;
    for (; counter > 0; --counter) {
        Node* r = open.pop();
        if (!r)
            break;
        if (r->position == goal) {
            std::vector<Kvn::Direction> path;
            for (const Node* node = r; node->previous; node = node->previous) {
                // Going backwards, an unseen cell drops all steps gathered after it, so only those
                // before the first unseen cell remain. For start, A, B (unseen), C, goal the path
                // is just the step to A; it is empty when the very first cell is unseen, though
                // the status is still PathFindFound.
                if (node->unseen != 0)
                    path.clear();
                else
                    path.push_back(getDirectionFromPos(node->previous->position, node->position));
            }
            std::reverse(path.begin(), path.end());
            result->path = std::move(path);
            result->status = Kvn::PathFindFound;
            break;
        }
        if (pathsearch::distance(r->position, goal) > startDistance + Detour)
            continue;
        pathsearch::forEachNeighbour(r->position, [&](const Position& position) {
            // A cell the minimap blocks keeps its null entry, so it is not looked up again.
            auto [it, inserted] = nodes.try_emplace(position, nullptr);
            if (inserted) {
                const MinimapTile tile = g_minimap.getTile(position);
                constexpr uint8_t Blocking = MinimapTileNotPathable | MinimapTileNotWalkable | 8;
                if ((tile.flags & Blocking) != 0 && position != goal)
                    return;
                const bool seen = tile.hasFlag(MinimapTileWasSeen);
                it->second = &store.emplace_back(Node{seen ? static_cast<float>(tile.getSpeed()) : UnseenStepCost,
                                                      Unreached, position, nullptr, r->steps + 1, seen ? 0 : 1});
            }
            Node* neighbour = it->second;
            if (!neighbour || neighbour->unseen > MaxUnseenRun)
                return;
            const bool diagonal = pathsearch::isDiagonal(getDirectionFromPos(r->position, position));
            const float h = diagonal ? 3.0f : 1.0f;
            // The distance term is added at every step and accumulates in total. At distance 10
            // with step cost 100, a straight step adds 500 + 100 = 600 and a diagonal 1500 + 300 =
            // 1800. Distances under 5 count as 5.
            const float k = std::max(pathsearch::distance(position, goal), 5.0f) * 50.0f * h + h * neighbour->stepCost +
                            r->total;
            // A new way must gain more than 50: for k = 600 a neighbour at 640 keeps its
            // predecessor, one at 700 changes it.
            if (neighbour->total <= k + 50.0f)
                return;
            neighbour->total = k;
            neighbour->previous = r;
            neighbour->steps = r->steps + 1;
            // Seen cells stay at 0, so the count begins anew after each of them.
            if (neighbour->unseen != 0)
                neighbour->unseen = r->unseen + 1;
            open.push(neighbour);
        });
    }
    // Gives the number of pops, the last one included: finding the goal on the third pop leaves
    // counter at 49997 and reports 3. Using up the limit reports 50000.
    result->complexity = 50000 - counter;
    return result;
}
