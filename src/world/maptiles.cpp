/*
 * Stores the tiles by floor, chunk and slot, and answers for single positions or whole floors.
 * Lookups by position go through slotOf, which takes the floor from floorOf and then the chunk by
 * its key. Only createTile and ensureTile let it add a chunk; reading leaves the store as it is.
 * The minimap steps in for colours the tiles cannot give.
 */
#include "world/map.h"

#include "features/gameconfig.h"
#include "world/minimap.h"
#include "world/tile.h"

namespace {
// getTile, createTile and ensureTile return references, so a position without a slot needs a
// lasting null to refer to.
const TilePtr s_nullTile;
}

Map::FloorStore* Map::floorOf(const Position& position)
{
    // The floors exist from init on; before it no position has a tile.
    if (!position.isMapPosition() || position.z >= m_floors.size())
        return nullptr;
    return &m_floors[position.z];
}

const Map::FloorStore* Map::floorOf(const Position& position) const
{
    return const_cast<Map*>(this)->floorOf(position);
}

// Null off the map, above the floors, or, without `create`, where no chunk exists. A slot that is
// found may still hold a null tile, so callers check both.
TilePtr* Map::slotOf(const Position& position, bool create)
{
    FloorStore* floor = floorOf(position);
    if (!floor)
        return nullptr;
    const uint32_t key = getChunkKey(position);
    auto it = floor->chunks.find(key);
    if (it == floor->chunks.end()) {
        if (!create)
            return nullptr;
        it = floor->chunks.try_emplace(key).first;
    }
    return &it->second[getChunkSlot(position)];
}

const TilePtr& Map::getTile(const Position& position) const
{
    // With `create` false nothing is added, which keeps the const promise despite the cast.
    const TilePtr* slot = const_cast<Map*>(this)->slotOf(position, false);
    return slot ? *slot : s_nullTile;
}

// Replaces a tile that is already there, unlike ensureTile, which keeps it.
const TilePtr& Map::createTile(const Position& position)
{
    TilePtr* slot = slotOf(position, true);
    if (!slot)
        return s_nullTile;
    *slot = std::make_shared<Tile>(position);
    return *slot;
}

const TilePtr& Map::ensureTile(const Position& position)
{
    TilePtr* slot = slotOf(position, true);
    if (!slot)
        return s_nullTile;
    if (!*slot)
        *slot = std::make_shared<Tile>(position);
    return *slot;
}

std::vector<TilePtr> Map::getTiles(int floor) const
{
    std::vector<TilePtr> tiles;
    const int maxZ = g_gameConfig.getMapMaxZ();
    if (floor > maxZ)
        return tiles;
    // A negative floor means all of them: with a "max-z" of 15, -1 runs from 0 to 15, while 7
    // visits floor 7 alone.
    const int first = floor < 0 ? 0 : floor;
    const int last = floor < 0 ? maxZ : floor;
    for (int z = first; z <= last && z < static_cast<int>(m_floors.size()); ++z) {
        for (const auto& [key, chunk] : m_floors[z].chunks) {
            for (const auto& tile : chunk) {
                if (tile)
                    tiles.push_back(tile);
            }
        }
    }
    return tiles;
}

uint8_t Map::getMinimapColor(const Position& position) const
{
    const TilePtr& tile = getTile(position);
    if (tile) {
        // Colour 0 counts as none and falls through to what the minimap remembers.
        if (const uint8_t color = tile->getMinimapColor(); color != 0)
            return color;
    }
    return g_minimap.getTile(position).color;
}

void Map::cleanTile(const Position& position)
{
    removePlainStaticTexts([position](const Position& at) { return at == position; });
    TilePtr* slot = slotOf(position, false);
    if (!slot)
        return;
    if (!*slot) {
        g_minimap.updateTile(position, nullptr);
        return;
    }
    // A copy keeps the tile alive while its things' events run, and lets the slot be compared with
    // it afterwards.
    const TilePtr tile = *slot;
    tile->clean();
    // Found again: the cleaned things' events may have changed the store.
    slot = slotOf(position, false);
    // A tile that an event put in its place is left alone. Only the slot is emptied; the chunk
    // stays.
    if (slot && *slot == tile && tile->isCompletelyEmpty() && !tile->hasElevation())
        slot->reset();
    notifyTileChange(position, nullptr, TileChange::Cleaned);
}
