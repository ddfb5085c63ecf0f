/*
 * Puts things on the map and takes them off, then tells the views and the minimap. A missile goes
 * into its floor's list and raises no tile change; any other thing lives on a tile, and its adding
 * or removal ends in notifyTileChange. Lookups by position or item id, item colouring, light and
 * ghost opacity work on the same floors, views and painter.
 */
#include "world/map.h"

#include <algorithm>

#include "features/gameconfig.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/painter.h"
#include "world/item.h"
#include "world/minimap.h"
#include "world/missile.h"
#include "world/tile.h"

void Map::addThing(const ThingPtr& thing, const Position& position, int16_t stackPos)
{
    // An item with id 0 is dropped just as a null thing is, before a tile is made for it.
    if (!thing || (thing->isItem() && thing->getId() == 0))
        return;
    if (thing->isMissile()) {
        // Missiles fly over the tiles, in their floor's list.
        FloorStore* floor = floorOf(position);
        if (!floor)
            return;
        // The missile is in the list and knows its position before onAppear runs. removeThing
        // later picks the floor from that same position, so a missile whose z changed without
        // moving between lists would not be found.
        floor->missiles.push_back(std::static_pointer_cast<Missile>(thing));
        thing->setPosition(position);
        thing->onAppear();
        return;
    }
    // Without floating effects an effect needs a ground to stand on; a
    // dropped one leaves no tile behind.
    if (!m_floatingEffect && thing->isEffect()) {
        const TilePtr& tile = getTile(position);
        if (!tile || !tile->getGround())
            return;
    }
    const TilePtr& tile = ensureTile(position);
    if (!tile)
        return;
    // A copy: the thing's events may replace the tile in its slot.
    const TilePtr holder = tile;
    holder->addThing(thing, stackPos);
    notifyTileChange(position, thing, TileChange::Added);
}

// True only when the thing was really taken out: a missile is searched for in the list of the
// floor its position names, anything else is handed to the tile it says it is on. Views hear only
// of the second kind.
bool Map::removeThing(const ThingPtr& thing)
{
    if (!thing)
        return false;
    if (thing->isMissile()) {
        FloorStore* floor = floorOf(thing->getPosition());
        if (!floor)
            return false;
        const auto it = std::find(floor->missiles.begin(), floor->missiles.end(), thing);
        if (it == floor->missiles.end())
            return false;
        floor->missiles.erase(it);
        return true;
    }
    // A copy, so the tile lives until the end of the call even if its slot is reset meanwhile.
    const TilePtr tile = thing->getTile();
    if (!tile || !tile->removeThing(thing))
        return false;
    notifyTileChange(thing->getPosition(), thing, TileChange::Removed);
    return true;
}

bool Map::removeThingByPos(const Position& position, int16_t stackPos)
{
    const TilePtr& tile = getTile(position);
    // A null from getThing needs no check here: removeThing answers it with false.
    return tile && removeThing(tile->getThing(stackPos));
}

const std::vector<MissilePtr>& Map::getFloorMissiles(uint8_t z) const
{
    // Static, because the method returns a reference: a floor outside the store, such as any floor
    // before init, still needs a list that outlives the call.
    static const std::vector<MissilePtr> none;
    return z < m_floors.size() ? m_floors[z].missiles : none;
}

ThingPtr Map::getThing(const Position& position, int16_t stackPos) const
{
    const TilePtr& tile = getTile(position);
    return tile ? tile->getThing(stackPos) : nullptr;
}

void Map::notifyTileChange(const Position& position, const ThingPtr& thing, TileChange change)
{
    if (!position.isMapPosition())
        return;
    for (const auto& view : m_views)
        view->onTileUpdate(position, thing, change);
    // Creatures and effects leave the minimap as it is, and so does a null thing, which cleanTile
    // passes.
    if (thing && thing->isItem())
        g_minimap.updateTile(position, getTile(position));
}

void Map::notifyCameraMove(const Point&)
{
    // Both pools are repainted at once, while the views are only asked to work out their visible
    // tiles again.
    g_drawPool.repaint(DrawPoolType::CREATURE_INFORMATION);
    g_drawPool.repaint(DrawPoolType::FOREGROUND_MAP);
    for (const auto& view : m_views)
        view->requestUpdateVisibleTiles();
}

std::unordered_map<Position, ItemPtr, Position::Hasher> Map::findItemsById(uint16_t clientId, uint32_t max) const
{
    std::unordered_map<Position, ItemPtr, Position::Hasher> found;
    uint32_t matches = 0;
    // The smaller of the two counts, so an empty store gives no floors. With a "max-z" of 15 and
    // 16 floors made, z runs from 0 to 15.
    const size_t floors = std::min<size_t>(m_floors.size(), size_t{g_gameConfig.getMapMaxZ()} + 1);
    for (size_t z = 0; z < floors; ++z) {
        for (const auto& [key, chunk] : m_floors[z].chunks) {
            for (const auto& tile : chunk) {
                // A chunk has slots for positions that never got a tile, so null entries are
                // normal.
                if (!tile || tile->isEmpty())
                    continue;
                for (const auto& item : tile->getItems()) {
                    if (item->getId() != clientId)
                        continue;
                    // The first match of a tile stays; later ones at that position do not replace
                    // it. They still count towards the limit: with a max of 3, two matches on one
                    // tile and one on the next end the search with two entries.
                    found.try_emplace(tile->getPosition(), item);
                    if (++matches >= max)
                        return found;
                }
            }
        }
    }
    return found;
}

namespace {

// The item a colour goes to: the thing itself, or the top thing of a
// creature's tile when that is an item.
ItemPtr colouredItem(const ThingPtr& thing)
{
    if (!thing)
        return nullptr;
    if (thing->isItem())
        return std::static_pointer_cast<Item>(thing);
    if (!thing->isCreature())
        return nullptr;
    // Effects and missiles have returned null by now. A creature without a tile ends up with a
    // null top thing and so with no item.
    const TilePtr tile = thing->getTile();
    const ThingPtr top = tile ? tile->getTopThing() : nullptr;
    return top && top->isItem() ? std::static_pointer_cast<Item>(top) : nullptr;
}

} // namespace

void Map::colorizeThing(const ThingPtr& thing, const Color& color)
{
    if (const ItemPtr item = colouredItem(thing))
        item->setColor(color);
}

void Map::removeThingColor(const ThingPtr& thing)
{
    const ItemPtr item = colouredItem(thing);
    // An item that is white already is not set again.
    if (item && item->getColor() != Color::white)
        item->setColor(Color::white);
}

void Map::setLight(const Light& light)
{
    // Stored before the views are told, so that they find the new light if they ask the map for
    // it.
    m_light = light;
    for (const auto& view : m_views)
        view->updateLight();
}

void Map::beginGhostMode(float opacity)
{
    // The opacity stays on the painter for all that is drawn until endGhostMode, so the two calls
    // belong in pairs.
    g_painter.setOpacity(opacity);
}

void Map::endGhostMode()
{
    g_painter.resetOpacity();
}
