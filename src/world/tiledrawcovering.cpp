/*
 * Works out whether the floors above a tile hide it, and remembers the answer for each first floor
 * asked about. The Map methods climb from the position until something covers it, and set loading
 * when a texture that is still loading leaves the question open. The Tile methods run that search
 * when their bit masks hold no answer yet. A yes to the complete form also counts as a yes to the
 * plain one.
 */
#include <array>

#include "features/gameconfig.h"
#include "things/thingtype.h"
#include "world/map.h"
#include "world/thing.h"
#include "world/tile.h"

namespace {

bool holdsLoadingTexture(const Tile& tile)
{
    for (const auto& thing : tile.getThings()) {
        if (const ThingType* type = thing->getThingType(); type && type->isTextureLoading())
            return true;
    }
    return false;
}

// The index must stay below 32, as a larger shift is undefined; callers pass a floor, or a floor
// plus the map's highest z.
uint32_t bit(int at) { return 1u << at; }

} // namespace

bool Map::isCovered(const Position& position, bool& loading, uint8_t firstFloor) const
{
    loading = false;
    Position at = position;
    // The step comes before the first look, so the tile's own floor is not examined: from z 7 with
    // firstFloor 5, floors 6 and 5 are.
    while (at.perspectiveUp(1) && at.z >= firstFloor) {
        if (const TilePtr& tile = getTile(at)) {
            // Comes before the opacity test, so a half-loaded tile ends the search as undecided.
            if (holdsLoadingTexture(*tile)) {
                loading = true;
                return false;
            }
            if (tile->isFullyOpaque())
                return true;
        }
        const TilePtr& diagonal = getTile(Position(at.x + 1, at.y + 1, at.z));
        if (diagonal && diagonal->hasLargeGround())
            return true;
    }
    return false;
}

bool Map::isCompletelyCovered(const Position& position, bool& loading, uint8_t firstFloor) const
{
    loading = false;
    const TilePtr& own = getTile(position);
    Position at = position;
    while (at.perspectiveUp(1) && at.z >= firstFloor) {
        bool largeGrounds = true;
        for (const auto& [dx, dy] : std::array<std::pair<int, int>, 4>{{{0, 0}, {0, 1}, {1, 0}, {1, 1}}}) {
            const TilePtr& tile = getTile(Position(at.x + dx, at.y + dy, at.z));
            if (!tile || !tile->hasLargeGround()) {
                largeGrounds = false;
                break;
            }
        }
        if (largeGrounds)
            return true;

        bool allOpaque = true;
        // The cell straight above must stay first: a neighbour failing earlier would break out
        // before the single-cell shortcut below is tried.
        for (const auto& [dx, dy] : std::array<std::pair<int, int>, 4>{{{0, 0}, {0, -1}, {-1, 0}, {-1, -1}}}) {
            const TilePtr& tile = getTile(Position(at.x + dx, at.y + dy, at.z));
            if (tile && holdsLoadingTexture(*tile)) {
                loading = true;
                return false;
            }
            if (!tile || !tile->isFullyOpaque()) {
                allOpaque = false;
                break;
            }
            // The cell straight above hides a tile that spills nowhere.
            if (dx == 0 && dy == 0 &&
                (!own || (!own->hasFlag(TileFlagNotSingleDimension) && own->getWalkingCreatures().empty())))
                return true;
        }
        if (allOpaque)
            return true;
    }
    return false;
}

bool Tile::isCovered(uint8_t firstFloor)
{
    const int floor = firstFloor;
    if (m_position.z == 0 || m_position.z == floor)
        return false;
    const int maxZ = g_gameConfig.getMapMaxZ();
    // Two bits serve each floor, one for known and one for the answer. With a highest z of 15,
    // floor 2 uses bits 2 and 17.
    if ((m_coveredCache & bit(floor)) == 0) {
        m_coveredCache |= bit(floor);
        bool loading = false;
        if (g_map.isCovered(m_position, loading, static_cast<uint8_t>(floor)))
            m_coveredCache |= bit(floor + maxZ);
        if (loading) {
            // Forgets both bits, so the next call searches again once textures may have arrived.
            m_coveredCache &= ~(bit(floor) | bit(floor + maxZ));
            return false;
        }
    }
    return (m_coveredCache & bit(floor + maxZ)) != 0;
}

bool Tile::isCompletelyCovered(uint8_t firstFloor, bool resetCache)
{
    if (m_position.z == 0 || m_position.z == firstFloor)
        return false;
    if (resetCache) {
        m_coveredCache = 0;
        m_completelyCoveredCache = 0;
    }
    // Tested before the cache is read or filled, so a passing creature changes this answer without
    // being remembered.
    if (hasCreatures() || hasFlag(TileFlagLight) || !m_walkingCreatures.empty())
        return false;
    const int maxZ = g_gameConfig.getMapMaxZ();
    const uint32_t known = bit(firstFloor);
    const uint32_t answer = bit(firstFloor + maxZ);
    if ((m_completelyCoveredCache & known) == 0) {
        m_completelyCoveredCache |= known;
        bool loading = false;
        if (g_map.isCompletelyCovered(m_position, loading, firstFloor)) {
            m_completelyCoveredCache |= answer;
            // Spares isCovered its own search for this floor.
            m_coveredCache |= known | answer;
        }
        if (loading) {
            m_coveredCache &= ~(known | answer);
            m_completelyCoveredCache &= ~answer;
            return false;
        }
    }
    return (m_completelyCoveredCache & answer) != 0;
}
