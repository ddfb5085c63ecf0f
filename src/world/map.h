#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "stdext/color.h"
#include "stdext/geometry.h"
#include "things/thingtype.h"
#include "world/declarations.h"
#include "world/maplistener.h"
#include "world/pathfind.h"
#include "world/position.h"

class MapView;

// How far around the central position the server keeps the client told:
// cells left of, above, right of and below it.
struct AwareRange
{
    uint8_t left{0};
    uint8_t top{0};
    uint8_t right{0};
    uint8_t bottom{0};

    constexpr bool operator==(const AwareRange&) const = default;
};

// The part of the world the server has described: per floor a sparse store
// of tiles in chunks of 32 x 32 and the missiles in flight, the central
// position with the aware range around it, the creatures known by id, the
// world light. The protocol fills it, the views draw it, Lua reads it.
// Every lookup checks the position first: wire positions come straight in.
class Map
{
public:
    static constexpr int ChunkSide = 32;
    static constexpr int ChunkSlots = ChunkSide * ChunkSide;
    // Chunk keys of one row of chunks: every 32 x 32 square of the plane
    // has its own key.
    static constexpr uint32_t ChunkRowKeys = 2048;

    using TileChunk = std::array<TilePtr, ChunkSlots>;
    struct FloorStore
    {
        std::vector<MissilePtr> missiles;
        std::unordered_map<uint32_t, TileChunk> chunks;
    };

    // Once at start: the floors up to "max-z", the default aware range, and
    // the window's input events handed to the views.
    void init();
    // Drops the dynamic things and every tile.
    void clean();
    // Forgets creatures, attached widgets, missiles and tiles of a game.
    void cleanDynamicThings();

    void addMapView(const MapListenerPtr& view);
    void removeMapView(const MapListenerPtr& view);
    // Hands a tile with a text or a countdown to every view.
    void addForegroundTile(const TilePtr& tile);
    // Once a frame from the view's preLoad: every widget attached to a
    // thing or a tile is staged to move to where the view draws its owner,
    // a walking or jumping creature included, at the turn's
    // g_attachedWidgets.applyPlacements (view/mapattachedwidgets.cpp: the
    // view's layer defines it).
    void updateAttachedWidgets(const std::shared_ptr<MapView>& mapView);
    // The view added first, or null.
    MapListenerPtr getFirstMapView() const { return m_views.empty() ? nullptr : m_views.front(); }

    // -- storage ----------------------------------------------------------
    static uint32_t getChunkKey(const Position& position)
    {
        return static_cast<uint32_t>(position.y / ChunkSide) * ChunkRowKeys + static_cast<uint32_t>(position.x / ChunkSide);
    }
    static int getChunkSlot(const Position& position)
    {
        return (position.y % ChunkSide) * ChunkSide + position.x % ChunkSide;
    }

    // The null tile for a position off the map or without a tile.
    const TilePtr& getTile(const Position& position) const;
    // A new empty tile in place of any there.
    const TilePtr& createTile(const Position& position);
    // The tile there, made when there is none.
    const TilePtr& ensureTile(const Position& position);
    // Every floor's tiles for a negative floor, none above "max-z".
    std::vector<TilePtr> getTiles(int floor) const;
    // Cleans the tile; one left with nothing at all is dropped. An empty
    // slot of a known chunk tells the minimap the position holds no tile.
    void cleanTile(const Position& position);
    const std::vector<FloorStore>& getFloors() const { return m_floors; }
    // The tile's colour, else the one the minimap keeps for the position.
    uint8_t getMinimapColor(const Position& position) const;

    // Kept for Lua only.
    Size getSize() const { return Size(m_width, m_height); }
    void setWidth(uint16_t width) { m_width = width; }
    void setHeight(uint16_t height) { m_height = height; }

    // -- central position and aware range --------------------------------
    const Position& getCentralPosition() const { return m_centralPosition; }
    // Drops what the new aware area leaves out and tells the views.
    void setCentralPosition(const Position& position);
    const AwareRange& getAwareRange() const { return m_awareRange; }
    void setAwareRange(const AwareRange& range);
    // The range the configured viewport gives.
    void resetAwareRange();
    uint8_t awareFloorFrom() const;
    uint8_t awareFloorTo() const;
    // The map's own range applies the aware floors too; another range
    // (a wider one for tiles) does not.
    bool isInAwareArea(const Position& position) const { return isInAwareArea(position, m_awareRange); }
    bool isInAwareArea(const Position& position, const AwareRange& range) const;
    void removeUnawareThings();

    // -- things -----------------------------------------------------------
    // A stack position of -1 lets the tile choose; missiles go into their
    // floor's list instead of onto a tile.
    void addThing(const ThingPtr& thing, const Position& position, int16_t stackPos = -1);
    bool removeThing(const ThingPtr& thing);
    bool removeThingByPos(const Position& position, int16_t stackPos);
    ThingPtr getThing(const Position& position, int16_t stackPos) const;
    // The missiles in flight on a floor, oldest first.
    const std::vector<MissilePtr>& getFloorMissiles(uint8_t z) const;
    void notifyTileChange(const Position& position, const ThingPtr& thing, TileChange change);
    // A followed creature's step moved the camera by `offset`: the creature
    // information and foreground pools repaint and the views look again.
    void notifyCameraMove(const Point& offset);

    // -- creatures --------------------------------------------------------
    // Stores the creature under its id, in place of one stored before.
    void addCreature(const CreaturePtr& creature);
    CreaturePtr getCreatureById(uint32_t id) const;
    // Every creature the map knows, in no particular order.
    CreatureList knownCreatures() const;
    // Id 0 is never forgotten this way.
    void removeCreatureById(uint32_t id);

    // The creatures on the tiles of a box around the centre, each once, in
    // the order of floors, rows, columns and each tile's stack: on the
    // centre's floor, or on all aware floors when `multiFloor` is set.
    CreatureList getSpectatorsInRangeEx(const Position& centre, bool multiFloor, int minXRange, int maxXRange,
                                        int minYRange, int maxYRange) const;
    CreatureList getSpectatorsInRange(const Position& centre, bool multiFloor, int xRange, int yRange) const
    {
        return getSpectatorsInRangeEx(centre, multiFloor, xRange, xRange, yRange, yRange);
    }
    // The box of the aware range.
    CreatureList getSpectators(const Position& centre, bool multiFloor) const;
    // The creatures on the cells a pattern selects (see readSpectatorPattern).
    CreatureList getSpectatorsByPattern(const Position& centre, const std::string& pattern,
                                        Kvn::Direction direction) const;

    // One entry a position, up to `max` matches (a max of 0 ends at the first).
    std::unordered_map<Position, ItemPtr, Position::Hasher> findItemsById(uint16_t clientId, uint32_t max) const;
    // An item's draw colour, or that of the top thing of a creature's tile.
    void colorizeThing(const ThingPtr& thing, const Color& color);
    void removeThingColor(const ThingPtr& thing);

    const Light& getLight() const { return m_light; }
    void setLight(const Light& light);
    void setFloatingEffect(bool enabled) { m_floatingEffect = enabled; }
    bool isDrawingFloatingEffects() const { return m_floatingEffect; }
    // The painter's opacity while ghosts are drawn.
    void beginGhostMode(float opacity);
    void endGhostMode();

    // -- texts ------------------------------------------------------------
    // Both place the text at the position through a task on the draw
    // dispatcher, merged into one there when it takes it; nothing while
    // texts are not drawn.
    void addAnimatedText(const AnimatedTextPtr& text, const Position& position);
    void addStaticText(const StaticTextPtr& text, const Position& position);
    // By identity, keeping the order of the others; false when absent.
    bool removeAnimatedText(const AnimatedTextPtr& text);
    bool removeStaticText(const StaticTextPtr& text);
    // Empties both lists through a task on the draw dispatcher, in order
    // with the tasks that change them.
    void cleanTexts();
    const std::vector<AnimatedTextPtr>& getAnimatedTexts() const { return m_animatedTexts; }
    const std::vector<StaticTextPtr>& getStaticTexts() const { return m_staticTexts; }

    // -- sight ------------------------------------------------------------
    // A tile there that does not block projectiles.
    bool isLookPossible(const Position& position) const;
    // Whether the line between the two cells, walked on the higher floor,
    // crosses no projectile blocker, and no floor between holds a thing.
    bool isSightClear(const Position& from, const Position& to) const;
    // Whether the floors from `firstFloor` up hide the cell (Tile::isCovered)
    // or it and all on it; `loading` tells that a texture above is still
    // being built, so the answer is not final.
    bool isCovered(const Position& position, bool& loading, uint8_t firstFloor) const;
    bool isCompletelyCovered(const Position& position, bool& loading, uint8_t firstFloor) const;

    // -- paths (pathfind*.cpp) --------------------------------------------
    // The steps of a shortest path on one floor; `flags` are Kvn::PathFindFlags.
    std::pair<std::vector<Kvn::Direction>, Kvn::PathFindResult> findPath(const Position& start, const Position& goal,
                                                                         int maxComplexity, int flags) const;
    // Returns at once; the callback runs on the logic thread. The floor's
    // tiles and the goal's test are taken here, so the worker reads only
    // that snapshot and the minimap.
    void findPathAsync(const Position& start, const Position& goal,
                       std::function<void(const PathFindResultPtr&)> callback) const;
    // The start's floor as the asynchronous search sees it, the start left out.
    PathSeedList seedPathNodes(const Position& start, const Position& goal) const;
    // The goal test of the searches: a known, walkable tile in the aware
    // area, else a minimap tile that is not flagged not walkable.
    bool isPathGoalUsable(const Position& goal, bool ignoreCreatures) const;
    // The search of the auto walk, on any thread: it reads only the seeds
    // and the minimap (the caller made the goal test).
    static PathFindResultPtr findPathInternal(const Position& start, const Position& goal, const PathSeedList& seeds);
    // Every position reachable within `maxDistance` steps, keyed by its text.
    std::map<std::string, EveryPathEntry> findEveryPath(const Position& start, int maxDistance,
                                                        const std::map<std::string, std::string>& options) const;

private:
    FloorStore* floorOf(const Position& position);
    const FloorStore* floorOf(const Position& position) const;
    TilePtr* slotOf(const Position& position, bool create);
    void removeUnawareTiles();
    void placeAnimatedText(const AnimatedTextPtr& text, const Position& position);
    void placeStaticText(const StaticTextPtr& text, const Position& position);
    // Drops the plain (mode 0) static texts the test selects, on the draw
    // dispatcher.
    void removePlainStaticTexts(std::function<bool(const Position&)> test);

    std::vector<FloorStore> m_floors;
    std::vector<MapListenerPtr> m_views;
    std::vector<AnimatedTextPtr> m_animatedTexts;
    std::vector<StaticTextPtr> m_staticTexts;
    std::unordered_map<uint32_t, CreaturePtr> m_knownCreatures;
    uint16_t m_width{0};
    uint16_t m_height{0};
    Light m_light;
    Position m_centralPosition;
    AwareRange m_awareRange;
    bool m_floatingEffect{true};
    bool m_listeningToInput{false};
};

extern Map& g_map;
