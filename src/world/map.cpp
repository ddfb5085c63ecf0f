/*
 * Keeps the world around a central position: tiles in chunks per floor, creatures known by id, and
 * the views that are told of changes. A new centre or aware range drives the same clean-up, which
 * takes creatures outside the aware area off the map and then, unless a game feature leaves the
 * tiles alone, discards those outside too. Both passes test positions against an area built from
 * the current centre, so the centre or range must be stored before the clean-up runs. init() sizes
 * the floors and registers for window input, which is handed on to the views.
 */
#include "world/map.h"

#include <algorithm>

#include "core/global.h"
#include "core/logger.h"
#include "events/eventdispatcher.h"
#include "features/gameconfig.h"
#include "features/gamefeatures.h"
#include "lua/luainterface.h"
#include "platform/platformwindow.h"
#include "world/attachedwidgetrecord.h"
#include "world/creature.h"
#include "world/localplayer.h"
#include "world/mapawarearea.h"
#include "world/tile.h"
#include "world/worldlookups.h"

namespace {
Global<Map> s_map;
}
Map& g_map = s_map.object;

void Map::init()
{
    // On a repeated init() a second listener would hand each event to the views twice.
    if (!m_listeningToInput) {
        m_listeningToInput = true;
        g_window.addInputListener([this](const InputEvent& event) {
            // A copy: a view may go away while it handles the event.
            const auto views = m_views;
            for (const auto& view : views)
                view->onInputEvent(event);
        });
    }
    m_floors.resize(size_t{g_gameConfig.getMapMaxZ()} + 1);
    resetAwareRange();
}

void Map::addForegroundTile(const TilePtr& tile)
{
    for (const auto& view : m_views)
        view->onForegroundTile(tile);
}

void Map::clean()
{
    cleanDynamicThings();
    for (auto& floor : m_floors)
        floor.chunks.clear();
}

void Map::cleanDynamicThings()
{
    for (const auto& view : m_views)
        view->followCreature(nullptr);
    for (const auto& creature : knownCreatures()) {
        creature->setWidgetInformation(nullptr);
        removeThing(creature);
    }
    m_knownCreatures.clear();
    g_attachedWidgets.destroyAll();
    cleanTexts();
    for (auto& floor : m_floors) {
        floor.missiles.clear();
        floor.chunks.clear();
    }
    g_lua.collectGarbage();
}

CreatureList Map::knownCreatures() const
{
    // A copy: removing a creature raises events that may change the map.
    CreatureList creatures;
    creatures.reserve(m_knownCreatures.size());
    for (const auto& [id, creature] : m_knownCreatures)
        creatures.push_back(creature);
    return creatures;
}

void Map::addMapView(const MapListenerPtr& view)
{
    // Null and already listed views are ignored, so no view hears one event twice.
    if (view && std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.push_back(view);
}

void Map::removeMapView(const MapListenerPtr& view)
{
    std::erase(m_views, view);
}

void Map::setCentralPosition(const Position& position)
{
    if (m_centralPosition == position)
        return;
    m_centralPosition = position;
    removeUnawareThings();
    // Once the handlers of the message have run: a local player the server
    // left standing elsewhere is put at the centre.
    g_dispatcher.post([this] {
        // The player is looked up when the post runs, and the centre is read then too, so a later
        // centre wins over the one that caused the post.
        const LocalPlayerPtr player = g_worldLookups.findLocalPlayer();
        if (!player || player->getPosition() == m_centralPosition)
            return;
        const TilePtr tile = player->getTile();
        // A player present on its own tile is left alone even when its position differs from the
        // centre.
        if (tile && tile->getThingStackPos(player) >= 0)
            return;
        // The player disappears at the old position and appears at the new one, so setPosition has
        // to stand between the two.
        if (!player->isRemoved())
            player->onDisappear();
        player->setPosition(m_centralPosition);
        player->onAppear();
        g_logger.debug("forced player position update");
    });
    for (const auto& view : m_views)
        view->centralPositionChanged();
}

void Map::setAwareRange(const AwareRange& range)
{
    m_awareRange = range;
    removeUnawareThings();
}

void Map::resetAwareRange()
{
    const auto width = static_cast<uint8_t>(g_gameConfig.getMapViewportWidth());
    const auto height = static_cast<uint8_t>(g_gameConfig.getMapViewportHeight());
    // One more column and row on the right and bottom: a viewport of 8 by 6 gives 8, 6, 9, 7.
    setAwareRange({width, height, static_cast<uint8_t>(width + 1), static_cast<uint8_t>(height + 1)});
}

// With a sea floor of 7 and an underground range of 2, a centre on floor 10 gives floors 8 to 12,
// and one on floor 5 gives 0 to 7.
uint8_t Map::awareFloorFrom() const
{
    if (m_centralPosition.z > g_gameConfig.getMapSeaFloor())
        return static_cast<uint8_t>(m_centralPosition.z - g_gameConfig.getMapAwareUndergroundFloorRange());
    return 0;
}

uint8_t Map::awareFloorTo() const
{
    if (m_centralPosition.z <= g_gameConfig.getMapSeaFloor())
        return g_gameConfig.getMapSeaFloor();
    // With the same range and a lowest floor of 15, a centre on 14 would reach 16 and is held at
    // 15.
    return static_cast<uint8_t>(std::min<int>(m_centralPosition.z + g_gameConfig.getMapAwareUndergroundFloorRange(),
                                              g_gameConfig.getMapMaxZ()));
}

bool Map::isInAwareArea(const Position& position, const AwareRange& range) const
{
    const MapAwareArea area(m_centralPosition, range, range == m_awareRange, awareFloorFrom(), awareFloorTo(),
                            g_gameConfig.getMapMaxZ());
    return area.contains(position);
}

void Map::removeUnawareThings()
{
    // Off the map but still known: the server may bring them back.
    for (const auto& creature : knownCreatures()) {
        if (!isInAwareArea(creature->getPosition()))
            removeThing(creature);
    }
    // Servers with this feature keep the client's tiles themselves.
    if (g_gameFeatures.getFeature(GameFeatures::FeatureKeepUnawareTiles))
        return;
    removeUnawareTiles();
}

void Map::removeUnawareTiles()
{
    AwareRange range = m_awareRange;
    if (g_gameFeatures.getFeature(GameFeatures::FeatureWideAwareTiles)) {
        // Four times each side, so 8 becomes 32; the result has to fit a byte, which holds for
        // sides up to 63. Creatures keep the normal range.
        const auto wide = [](uint8_t side) { return static_cast<uint8_t>(side << 2); };
        range = {wide(range.left), wide(range.top), wide(range.right), wide(range.bottom)};
    }
    const MapAwareArea area(m_centralPosition, range, range == m_awareRange, awareFloorFrom(), awareFloorTo(),
                            g_gameConfig.getMapMaxZ());
    removePlainStaticTexts([area](const Position& at) { return !area.contains(at); });

    std::vector<uint32_t> keys;
    for (size_t z = 0; z < m_floors.size(); ++z) {
        auto& chunks = m_floors[z].chunks;
        // By key: what a cleaned thing's events do to the map must not
        // invalidate the walk.
        keys.clear();
        for (const auto& [key, chunk] : chunks)
            keys.push_back(key);
        for (const uint32_t key : keys) {
            // Looked up again because events from an earlier chunk's tiles may have erased this
            // one.
            const auto found = chunks.find(key);
            if (found == chunks.end())
                continue;
            TileChunk& chunk = found->second;
            // The chunk's corner; its slots follow row by row.
            const auto column = static_cast<int32_t>(key % ChunkRowKeys) * ChunkSide;
            const auto row = static_cast<int32_t>(key / ChunkRowKeys) * ChunkSide;
            bool inUse = false;
            for (int slot = 0; slot < ChunkSlots; ++slot) {
                TilePtr& tile = chunk[slot];
                if (!tile)
                    continue;
                // With a side of 32, slot 35 lies 3 columns right of the chunk's corner and 1 row
                // down.
                const Position position(column + slot % ChunkSide, row + slot / ChunkSide, static_cast<uint8_t>(z));
                if (area.contains(position)) {
                    inUse = true;
                    continue;
                }
                // Cleaned while still in its slot and then released, so the notification below
                // goes out with the slot already empty.
                if (!tile->isEmpty())
                    tile->clean();
                tile.reset();
                notifyTileChange(position, nullptr, TileChange::Cleaned);
            }
            // The chunk goes only when none of its tiles lies in the area; empty slots do not keep
            // it.
            if (!inUse)
                chunks.erase(key);
        }
    }
}
