#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "stdext/geometry.h"
#include "world/declarations.h"
#include "world/maplistener.h"
#include "world/position.h"

// The tiles of one floor a view draws, and those of them that block light.
struct FloorTiles
{
    std::vector<TilePtr> tiles;
    std::vector<TilePtr> lightBlocking;
};

// What one shard of the visible-tile collection gathers: per floor its
// tiles in diagonal order, and the floors that received any.
struct VisibleTileShard
{
    std::vector<FloorTiles> floors;
    uint8_t floorMin{255};
    uint8_t floorMax{0};
};

// A view of the map: a camera position, the area drawn around it and, per
// floor, the tiles it draws, collected in shards on the worker pool.
class MapView : public MapListener, public std::enable_shared_from_this<MapView>
{
public:
    static constexpr uint8_t NoLockedFloor = 255;
    // Below this many diagonals one shard collects everything.
    static constexpr int MinDiagonalsPerShard = 16;

    MapView();

    void setCameraPosition(const Position& position);
    const Position& getCameraPosition() const { return m_cameraPosition; }
    // The draw area is the visible one plus 3 cells each way.
    void setVisibleDimension(const Size& dimension);
    const Size& getDrawDimension() const { return m_drawDimension; }
    const Point& getVirtualCenterOffset() const { return m_virtualCenterOffset; }
    void lockVisibleFloor(uint8_t floor) { m_lockedFirstVisibleFloor = floor; }
    void unlockVisibleFloor() { m_lockedFirstVisibleFloor = NoLockedFloor; }
    void setFloorViewMode(uint8_t mode) { m_floorViewMode = mode; }
    void setDrawLights(bool draw) { m_drawLights = draw; }
    void setShardCount(unsigned count) { m_shardCount = count; }

    uint8_t calcFirstVisibleFloor(bool checkFloorsView) const;
    uint8_t calcLastVisibleFloor() const;
    uint8_t getCachedFirstVisibleFloor() const { return m_cachedFirstVisibleFloor; }
    uint8_t getCachedLastVisibleFloor() const { return m_cachedLastVisibleFloor; }

    // Gathers the tiles of the diagonals [startDiagonal, endDiagonal) from
    // the last visible floor down to `firstFloor` into `shard`.
    void collectVisibleTiles(VisibleTileShard& shard, int startDiagonal, int endDiagonal, uint8_t firstFloor,
                             bool skipCovered);
    // Rebuilds the per-floor lists, in shards on the worker pool.
    void updateVisibleTiles();
    bool isRebuildRequested() const { return m_updateTilesPos; }
    const std::vector<FloorTiles>& getFloors() const { return m_floors; }
    uint8_t getFloorMin() const { return m_floorMin; }
    uint8_t getFloorMax() const { return m_floorMax; }

    // A changed tile may change what covers what: the tiles ask again.
    void onTileUpdate(const Position&, const ThingPtr&, TileChange) override
    {
        m_updateTilesPos = true;
        m_resetCoveredCache = true;
    }
    void centralPositionChanged() override { m_updateTilesPos = true; }
    void requestUpdateVisibleTiles() override { m_updateTilesPos = true; }

private:
    // Calls `visit` with every tile on the cells of the diagonals there are
    // on `floor`, in diagonal order.
    template<typename Visit>
    void forEachTile(uint8_t floor, int startDiagonal, int endDiagonal, Visit&& visit) const;
    void runShards(unsigned shards, int diagonals, const std::function<void(int, int)>& work) const;

    std::vector<FloorTiles> m_floors;
    Position m_cameraPosition;
    Size m_drawDimension;
    Point m_virtualCenterOffset;
    unsigned m_shardCount{0};
    uint8_t m_lockedFirstVisibleFloor{NoLockedFloor};
    uint8_t m_cachedFirstVisibleFloor{0};
    uint8_t m_cachedLastVisibleFloor{0};
    uint8_t m_floorMin{0};
    uint8_t m_floorMax{0};
    uint8_t m_floorViewMode{0};
    bool m_drawLights{false};
    bool m_updateTilesPos{true};
    bool m_resetCoveredCache{true};
};

using MapViewPtr = std::shared_ptr<MapView>;
