/*
 * Searches one floor for a cheap walk from start to goal, always expanding the open cell with the
 * smallest cost so far plus straight-line distance left. Early checks settle the requests that
 * need no search. For each neighbour, view gathers what is known from the live tile or the
 * minimap, and refused weighs that against the caller's flags. Accepted cells become nodes linked
 * back to their predecessor, from which the directions are read at the end.
 */
#include <absl/container/flat_hash_map.h>

#include "features/gameconfig.h"
#include "world/map.h"
#include "world/mapawarearea.h"
#include "world/minimap.h"
#include "world/pathfindsearch.h"
#include "world/tile.h"

namespace {

// cost is the price of the way from the start, total adds the distance to the goal and is the open
// list's key. previous is null for the start, which ends the walk back.
struct Node
{
    float cost{0};
    float total{0};
    Position position;
    Node* previous{nullptr};
    Kvn::Direction direction{Kvn::InvalidDirection};
};

// What a search knows of one cell.
struct CellView
{
    bool seen{false};
    bool notPathable{false};
    bool notWalkable{false};
    bool creature{false};
    int speed{100};
};

} // namespace

bool Map::isPathGoalUsable(const Position& goal, bool ignoreCreatures) const
{
    // Inside the aware area a missing tile makes the goal unusable. Outside it only the minimap's
    // not-walkable flag counts, so a cell with no flags passes.
    if (isInAwareArea(goal)) {
        const TilePtr& tile = getTile(goal);
        return tile && tile->isWalkable(ignoreCreatures);
    }
    return !g_minimap.getTile(goal).hasFlag(MinimapTileNotWalkable);
}

std::pair<std::vector<Kvn::Direction>, Kvn::PathFindResult> Map::findPath(const Position& start, const Position& goal,
                                                                          int maxComplexity, int flags) const
{
    std::vector<Kvn::Direction> steps;
    // Tested before the goal's usability, so standing on an unwalkable goal still gives
    // PathFindSamePosition.
    if (start == goal)
        return {steps, Kvn::PathFindSamePosition};
    if (start.z != goal.z)
        return {steps, Kvn::PathFindOtherFloor};
    const bool ignoreCreatures = (flags & Kvn::PathFindIgnoreCreatures) != 0;
    if (!isPathGoalUsable(goal, ignoreCreatures))
        return {steps, Kvn::PathFindNoWay};

    const bool allowNotSeen = (flags & Kvn::PathFindAllowNotSeenTiles) != 0;
    const bool allowCreatures = (flags & Kvn::PathFindAllowCreatures) != 0;
    const bool allowNonPathable = (flags & Kvn::PathFindAllowNonPathable) != 0;
    const bool allowNonWalkable = (flags & Kvn::PathFindAllowNonWalkable) != 0;
    const MapAwareArea aware(m_centralPosition, m_awareRange, true, awareFloorFrom(), awareFloorTo(),
                             g_gameConfig.getMapMaxZ());

    const auto view = [&](const Position& position) {
        CellView cell;
        if (aware.contains(position)) {
            cell.seen = true;
            const TilePtr& tile = getTile(position);
            if (!tile) {
                // A missing tile here counts as seen, so PathFindAllowNotSeenTiles does not open
                // it; it takes the non-pathable and non-walkable flags together.
                cell.notPathable = cell.notWalkable = true;
                return cell;
            }
            cell.notPathable = tile->hasFlag(TileFlagNotPathable);
            cell.notWalkable = !tile->isWalkable(ignoreCreatures);
            cell.speed = tile->getGroundSpeed();
            cell.creature = !ignoreCreatures && tile->hasFlag(TileFlagCreature);
            return cell;
        }
        const MinimapTile tile = g_minimap.getTile(position);
        // No flags at all means unseen. The creature field stays false for minimap cells.
        cell.seen = tile.flags != 0;
        cell.notPathable = tile.hasFlag(MinimapTileNotPathable);
        cell.notWalkable = tile.hasFlag(MinimapTileNotWalkable);
        cell.speed = tile.getSpeed();
        return cell;
    };
    const auto refused = [&](const Position& position, const CellView& cell) {
        // The goal is exempt from the creature and not-pathable tests, so a path may end where it
        // could not pass through.
        if (position == goal) {
            if (allowNotSeen)
                return cell.seen && !allowNonWalkable && cell.notWalkable;
            return !cell.seen || (!allowNonWalkable && cell.notWalkable);
        }
        if (!cell.seen)
            return !allowNotSeen;
        return (cell.creature && !allowCreatures) || (cell.notPathable && !allowNonPathable) ||
               (cell.notWalkable && !allowNonWalkable);
    };

    pathsearch::NodeStore<Node> store;
    absl::flat_hash_map<Position, Node*, pathsearch::SpreadPositionHash> nodes;
    pathsearch::OpenList<Node> open;
    Node* current = &store.emplace_back(Node{0, 0, start, nullptr, Kvn::InvalidDirection});
    nodes.emplace(start, current);
    Node* best = nullptr;
    Kvn::PathFindResult status = Kvn::PathFindNoWay;

    while (true) {
        // Counts distinct cells accepted so far, the start included: with a limit of 100 the
        // search gives up once 101 are known. A negative limit acts as 0 and stops at once.
        if (nodes.size() > static_cast<size_t>(std::max(maxComplexity, 0))) {
            status = Kvn::PathFindTooComplex;
            break;
        }
        if (current->position == goal && (!best || best->cost > current->cost))
            best = current;
        // The goal's distance to itself is 0, so its total equals its cost and its first pop ends
        // the search.
        if (best && current->total >= best->cost)
            break;

        pathsearch::forEachNeighbour(current->position, [&](const Position& neighbour) {
            const CellView cell = view(neighbour);
            if (refused(neighbour, cell))
                return;
            const Kvn::Direction direction = getDirectionFromPos(current->position, neighbour);
            // Ground speed 150 makes a straight step cost 1.5 and a diagonal 4.5, so over equal
            // ground two straight steps (3.0) beat one diagonal.
            const float cost = current->cost + static_cast<float>(cell.speed * (direction < 4 ? 1 : 3)) / 100.0f;
            // The reference stays valid below because only store grows, not the map. Refused cells
            // returned earlier and so never count towards the limit.
            Node*& node = nodes[neighbour];
            if (node && cost >= node->cost)
                return;
            if (!node)
                node = &store.emplace_back(Node{0, 0, neighbour, nullptr, Kvn::InvalidDirection});
            node->previous = current;
            node->cost = cost;
            node->direction = direction;
            // Must be set before the push, which copies the total as the heap key.
            node->total = cost + pathsearch::distance(neighbour, goal);
            open.push(node);
        });

        current = open.pop();
        // Nothing left to expand: status is still PathFindNoWay.
        if (!current)
            break;
    }

    if (best) {
        // Runs from the goal back to the start, hence the reversal afterwards.
        for (const Node* node = best; node->previous; node = node->previous)
            steps.push_back(node->direction);
        std::reverse(steps.begin(), steps.end());
        status = Kvn::PathFindFound;
    }
    return {steps, status};
}
