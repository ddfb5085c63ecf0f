/*
 * Floods outwards from a start cell in order of rising total and lists each cell it pops under its
 * position string, with the predecessor through which a caller can trace a route back. String
 * options decide which cells may be entered. A cell is judged once, when first met, from the live
 * tile or the minimap, and is then kept as a node or as null. The flood ends when the open list
 * runs dry, with maxDistance bounding how far it spreads, or at the destination when no margin is
 * asked for.
 */
#include <optional>
#include <unordered_map>

#include "features/gameconfig.h"
#include "stdext/cast.h"
#include "stdext/string.h"
#include "world/creature.h"
#include "world/map.h"
#include "world/mapawarearea.h"
#include "world/minimap.h"
#include "world/pathfindsearch.h"
#include "world/tile.h"

namespace {

// The cost a reachable creature's tile is listed with beyond its predecessor.
constexpr float CreatureStepCost = 100.0f;
// The search goes this many steps past the destination with a margin.
constexpr int MarginSteps = 4;

using Node = pathsearch::FloodNode;
using pathsearch::Unreached;

// Holds only a reference, so the map of options must outlive it.
struct Options
{
    explicit Options(const std::map<std::string, std::string>& options) : m_options(options) {}

    // On when present and neither "0" nor empty.
    bool isOn(const std::string& key) const
    {
        const auto it = m_options.find(key);
        return it != m_options.end() && !it->second.empty() && it->second != "0";
    }
    bool has(const std::string& key) const { return m_options.contains(key); }
    // The value split at "," when it gives exactly `count` integers.
    std::optional<std::vector<int>> integers(const std::string& key, size_t count) const
    {
        const auto it = m_options.find(key);
        if (it == m_options.end())
            return std::nullopt;
        const auto parts = stdext::split(it->second, ",");
        if (parts.size() != count)
            return std::nullopt;
        std::vector<int> values(count);
        for (size_t i = 0; i < count; ++i) {
            // One part that is not an integer discards the whole value, so callers never see a
            // half-filled vector.
            if (!stdext::cast(parts[i], values[i]))
                return std::nullopt;
        }
        return values;
    }

private:
    const std::map<std::string, std::string>& m_options;
};

// Needs at least three values, which integers() ensures by its count; z is cut to 8 bits, so 256
// becomes 0.
Position toPosition(const std::vector<int>& values)
{
    return Position(values[0], values[1], static_cast<uint8_t>(values[2]));
}

bool isStairsColor(uint8_t color) { return color >= 210 && color <= 213; }

} // namespace

std::map<std::string, EveryPathEntry> Map::findEveryPath(const Position& start, int maxDistance,
                                                         const std::map<std::string, std::string>& options) const
{
    const Options option(options);
    const bool ignoreLastCreature = option.isOn("ignoreLastCreature");
    const bool ignoreCreatures = option.isOn("ignoreCreatures");
    const bool ignoreNonPathable = option.isOn("ignoreNonPathable");
    const bool ignoreNonWalkable = option.isOn("ignoreNonWalkable");
    const bool ignoreStairs = option.isOn("ignoreStairs");
    const bool ignoreCost = option.isOn("ignoreCost");
    const bool allowUnseen = option.isOn("allowUnseen");
    const bool onlyVisibleTiles = option.isOn("allowOnlyVisibleTiles");
    // Presence alone counts here, unlike isOn: even "0" or an empty value turns the margin on.
    const bool margin = option.has("marginMin") || option.has("marginMax");
    Position destination;
    if (const auto values = option.integers("destination", 3))
        destination = toPosition(*values);
    Position distanceOrigin;
    int distanceLimit = 0;
    if (const auto values = option.integers("maxDistanceFrom", 4)) {
        distanceOrigin = toPosition(*values);
        distanceLimit = (*values)[3];
    }
    // A limit of 0 or a default origin switches the distance test off, which is also the state
    // when the option is absent or malformed.
    const bool limitDistance = distanceLimit != 0 && distanceOrigin != Position();
    const MapAwareArea aware(m_centralPosition, m_awareRange, true, awareFloorFrom(), awareFloorTo(),
                             g_gameConfig.getMapMaxZ());

    std::map<std::string, EveryPathEntry> result;
    pathsearch::NodeStore<Node> store;
    // A null node is a cell that is never entered.
    std::unordered_map<Position, Node*, Position::Hasher> nodes;
    pathsearch::OpenList<Node> open;
    Node* startNode = &store.emplace_back(Node{1.0f, 0.0f, start});
    nodes.emplace(start, startNode);
    open.push(startNode);

    const auto record = [&](const Position& position, const Node* previous, int steps, float total) {
        EveryPathEntry& entry = result[position.toString()];
        entry.predecessor = previous ? previous->position.toString() : std::string();
        // Only the start comes without a predecessor and gets -1.
        entry.direction = previous ? static_cast<int>(getDirectionFromPos(previous->position, position)) : -1;
        entry.steps = steps;
        entry.cost = static_cast<int>(total);
    };

    while (Node* n = open.pop()) {
        record(n->position, n->previous, n->steps, n->total);
        if (n->position == destination) {
            if (!margin)
                break;
            // The limit can only shrink: a destination reached in 10 steps turns a maxDistance of
            // 50 into 14, while one of 12 stays.
            maxDistance = std::min(maxDistance, n->steps + MarginSteps);
        }
        // Cells at the limit are already listed but lead no further.
        if (n->steps >= maxDistance)
            continue;

        pathsearch::forEachNeighbour(n->position, [&](const Position& position) {
            // The null entry stays for a cell refused below, so later neighbours skip it without
            // judging it again.
            auto [it, inserted] = nodes.try_emplace(position, nullptr);
            if (inserted) {
                bool seen = false;
                bool creature = false;
                bool notWalkable = true;
                bool notPathable = true;
                bool stairs = false;
                // These defaults hold for a missing tile in the aware area, and for cells outside
                // it under allowOnlyVisibleTiles. Entering one takes allowUnseen,
                // ignoreNonWalkable and, except at the destination, ignoreNonPathable, at a step
                // cost of 1000.
                int speed = 1000;
                const bool inAware = aware.contains(position);
                const Tile* tile = inAware ? getTile(position).get() : nullptr;
                if (tile) {
                    seen = true;
                    for (const ThingPtr& thing : tile->getCreatures()) {
                        const auto& walker = static_cast<const Creature&>(*thing);
                        // Passable creatures and the local player do not block.
                        creature = creature || (!walker.isPassable() && !walker.isLocalPlayer());
                    }
                    // Creatures are left out of walkability because the creature flag handles them
                    // separately below.
                    notWalkable = !tile->isWalkable(true);
                    notPathable = tile->hasFlag(TileFlagNotPathable);
                    speed = tile->getGroundSpeed();
                    // Stairs are by definition not pathable here, so ignoreStairs alone does not
                    // open them; ignoreNonPathable is needed too, except at the destination.
                    stairs = notPathable && isStairsColor(tile->getMinimapColor());
                } else if (!inAware && !onlyVisibleTiles) {
                    const MinimapTile cell = g_minimap.getTile(position);
                    seen = cell.flags != 0;
                    notPathable = cell.hasFlag(MinimapTileNotPathable);
                    notWalkable = cell.hasFlag(MinimapTileNotWalkable);
                    speed = cell.getSpeed();
                    stairs = notPathable && isStairsColor(cell.color);
                }
                const bool atDestination = position == destination;
                const bool tooFar = limitDistance && pathsearch::distance(position, distanceOrigin) > distanceLimit;
                // The destination is excused from the stairs and not-pathable tests only; it must
                // still be seen, walkable and within the distance limit unless the options say
                // otherwise.
                if ((!seen && !allowUnseen) || (stairs && !ignoreStairs && !atDestination) ||
                    (notPathable && !ignoreNonPathable && !atDestination) || (notWalkable && !ignoreNonWalkable) ||
                    tooFar)
                    return;
                if (creature && !ignoreCreatures) {
                    // Lists the creature's tile as an end point: the node stays null, so no route
                    // leads through it. The added cost ignores ground and diagonal, so from a
                    // total of 300 it is listed at 400.
                    if (ignoreLastCreature)
                        record(position, n, n->steps + 1, n->total + CreatureStepCost);
                    return;
                }
                it->second = &store.emplace_back(Node{static_cast<float>(speed), Unreached, position, nullptr,
                                                      n->steps + 1, seen ? 0 : 1});
            }
            Node* neighbour = it->second;
            if (!neighbour)
                return;
            float step = pathsearch::isDiagonal(getDirectionFromPos(n->position, position)) ? 3.0f : 1.0f;
            // Step cost 120 gives 120 straight and 360 diagonally. With ignoreCost each step costs
            // 1, so total equals the number of steps.
            step = ignoreCost ? 1.0f : step * neighbour->stepCost;
            // On a tie the earlier predecessor stays, and the node is not pushed twice with the
            // same total.
            if (neighbour->total <= n->total + step)
                return;
            neighbour->total = n->total + step;
            neighbour->previous = n;
            if (neighbour->unseen != 0)
                neighbour->unseen = n->unseen + 1;
            // Counts the steps of the cheapest way, which may be more than the fewest possible,
            // and maxDistance is measured against this.
            neighbour->steps = n->steps + 1;
            open.push(neighbour);
        });
    }
    return result;
}
