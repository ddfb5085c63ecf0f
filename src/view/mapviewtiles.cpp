#include <algorithm>
#include <future>

#include "core/workerpool.h"
#include "features/gameconfig.h"
#include "view/mapview.h"
#include "world/map.h"
#include "world/tile.h"

namespace {

constexpr uint8_t FloorViewModeAlwaysTransparent = 4;
constexpr uint32_t TileFlagBlocksLight = 0x1;

} // namespace

template<typename Visit>
void MapView::forEachTile(uint8_t floor, int startDiagonal, int endDiagonal, Visit&& visit) const
{
    const int width = m_drawDimension.width();
    const int height = m_drawDimension.height();
    const Position& camera = m_placement.camera;
    for (int d = startDiagonal; d < endDiagonal; ++d) {
        for (int x = std::max(0, d - height), y = d - x; x < width && y >= 0; ++x, --y) {
            Position position(camera.x + x - m_virtualCenterOffset.x, camera.y + y - m_virtualCenterOffset.y, camera.z);
            if (!position.perspectiveUp(camera.z - floor))
                continue;
            if (const TilePtr& tile = g_map.getTile(position); tile && tile->hasThingsToDraw())
                visit(tile);
        }
    }
}

void MapView::collectVisibleTiles(VisibleTileShard& shard, int startDiagonal, int endDiagonal, uint8_t firstFloor,
                                  bool skipCovered)
{
    shard.floors.resize(m_floors.size());
    const Position& camera = m_placement.camera;
    for (int floor = m_cachedLastVisibleFloor; floor >= firstFloor; --floor) {
        FloorTiles& lists = shard.floors[floor];
        const auto z = static_cast<uint8_t>(floor);
        forEachTile(z, startDiagonal, endDiagonal, [&](const TilePtr& tile) {
            bool drawn = true;
            if (skipCovered) {
                if (m_floorViewMode == FloorViewModeAlwaysTransparent)
                    drawn = !(z < camera.z && tile->isCovered(m_cachedFirstVisibleFloor));
                else
                    drawn = !tile->isCompletelyCovered(m_cachedFirstVisibleFloor, m_recheckCovered);
            }
            if (drawn) {
                lists.tiles.push_back(tile);
                tile->collectLyingCorpseNeighbours();
            }
            if (m_drawLights && (tile->isFullyOpaque() || tile->hasLargeGround(false) || tile->hasFlag(TileFlagBlocksLight)))
                lists.lightBlocking.push_back(tile);
            if (drawn || !lists.lightBlocking.empty()) {
                shard.floorMin = std::min(shard.floorMin, z);
                shard.floorMax = std::max(shard.floorMax, z);
            }
        });
    }
}

void MapView::runShards(unsigned shards, int diagonals, const std::function<void(int, int)>& work) const
{
    std::vector<std::future<void>> done;
    const int per = (diagonals + static_cast<int>(shards) - 1) / static_cast<int>(shards);
    for (int start = 0; start < diagonals; start += per) {
        const int end = std::min(diagonals, start + per);
        done.push_back(g_workerPool.submit([&work, start, end] { work(start, end); }));
    }
    // Every shard ends before the first failure is passed on.
    for (auto& future : done)
        future.wait();
    for (auto& future : done)
        future.get();
}

void MapView::preLoad()
{
    if (m_rebuildVisibleTiles)
        updateVisibleTiles();
    if (isFloorFading() && !m_fadeSettled && getFadeLevel(m_cachedFirstVisibleFloor) == 1.0f) {
        // Once more, now with the covered check a running fade suspends.
        m_rebuildVisibleTiles = true;
        m_fadeSettled = true;
    }
    g_map.updateAttachedWidgets(shared_from_this());
}

void MapView::updateVisibleTiles()
{
    // The frame's updateRect does the same; a rebuild outside the frame
    // sees the camera of now.
    if (const Position camera = getCameraPosition(); camera != m_placement.camera) {
        m_placement.camera = camera;
        m_layoutDirty = true;
    }
    const Position camera = m_placement.camera;
    // A camera above "max-z" has no floor list to fill.
    if (!camera.isMapPosition())
        return;
    fitFloorsToMaxZ();
    for (auto& floor : m_floors) {
        floor.tiles.clear();
        floor.lightBlocking.clear();
    }
    m_lockedFirstVisibleFloor = m_floorViewMode == Kvn::FloorViewModeLocked ? camera.z : NoLockedFloor;

    const uint8_t oldFirst = m_cachedFirstVisibleFloor;
    if (camera != m_lastRebuildCameraPosition) {
        if (camera.z != m_lastRebuildCameraPosition.z)
            updateLight();
        m_cachedFirstVisibleFloor = calcFirstVisibleFloor(m_floorViewMode != Kvn::FloorViewModeAlways);
        m_cachedLastVisibleFloor = std::max(m_cachedFirstVisibleFloor, calcLastVisibleFloor());
    }
    m_floorMin = m_floorMax = camera.z;
    uint8_t first = m_cachedFirstVisibleFloor;
    if (m_floorViewMode == Kvn::FloorViewModeAlwaysTransparent || isFloorFading())
        first = std::min(first, calcFirstVisibleFloor(false));
    startFloorFades(oldFirst, first);
    m_lastRebuildCameraPosition = camera;
    resetHighlight();

    const bool checkCovered = !m_keepCoveredTiles && getFadeLevel(m_cachedFirstVisibleFloor) == 1.0f;
    collectAll(first, checkCovered);
    m_rebuildVisibleTiles = false;
    m_recheckCovered = false;
    updateHighlightTile(m_hoverPosition);
}

void MapView::startFloorFades(uint8_t oldFirst, uint8_t first)
{
    const Position& camera = m_placement.camera;
    const Position& last = m_lastRebuildCameraPosition;
    const auto restartFloors = [this](int from, int to, bool reverse) {
        for (int z = from; z <= to && z < static_cast<int>(m_floors.size()); ++z) {
            Timer& timer = m_floors[z].fadeTimer;
            const int64_t elapsed = reverse ? std::max<int64_t>(m_floorFading - timer.ticksElapsed(), 0) : m_floorFading;
            timer.restart(static_cast<int32_t>(elapsed));
        }
    };
    const double dx = static_cast<double>(camera.x) - last.x;
    const double dy = static_cast<double>(camera.y) - last.y;
    if (!last.isMapPosition() || last.z != camera.z || dx * dx + dy * dy >= 9.0) {
        m_floorFadeDirection = FadeNone;
        restartFloors(first, m_cachedLastVisibleFloor, false);
        return;
    }
    const uint8_t newFirst = m_cachedFirstVisibleFloor;
    if (oldFirst < newFirst) {
        m_floorFadeDirection = FadeDisappearing;
        restartFloors(oldFirst, newFirst - 1, true);
    } else if (newFirst < oldFirst) {
        m_floorFadeDirection = FadeAppearing;
        m_fadeSettled = false;
        restartFloors(newFirst, oldFirst - 1, true);
    }
}

void MapView::collectAll(uint8_t firstFloor, bool checkCovered)
{
    const int diagonals = m_drawDimension.width() + m_drawDimension.height() - 1;
    unsigned shards = m_shardCount != 0 ? m_shardCount : (m_parallelRebuild ? m_workerFloors.size() : 1);
    shards = std::clamp<unsigned>(shards, 1, std::max(1, diagonals / MinDiagonalsPerShard));
    const auto eachFloor = [&](int start, int end, const auto& visit) {
        for (int floor = m_cachedLastVisibleFloor; floor >= firstFloor; --floor)
            forEachTile(static_cast<uint8_t>(floor), start, end, visit);
    };

    // Every flag is set before any corpse clears a neighbour's, which may
    // lie in another shard.
    const auto resetFlags = [&](int start, int end) {
        eachFloor(start, end, [](const TilePtr& tile) { tile->setDrawTopAndCreature(true); });
    };
    if (m_workerFloors.size() < shards)
        m_workerFloors.resize(shards);
    for (size_t i = 0; i < shards; ++i) {
        VisibleTileShard& shard = m_workerFloors[i];
        shard.floors.resize(m_floors.size());
        for (auto& floor : shard.floors) {
            floor.tiles.clear();
            floor.lightBlocking.clear();
        }
        shard.floorMin = 255;
        shard.floorMax = 0;
    }
    const int per = (diagonals + static_cast<int>(shards) - 1) / static_cast<int>(shards);
    const auto collect = [&, per](int start, int end) {
        collectVisibleTiles(m_workerFloors[start / per], start, end, firstFloor, checkCovered);
    };
    if (shards == 1) {
        resetFlags(0, diagonals);
        collect(0, diagonals);
    } else {
        runShards(shards, diagonals, resetFlags);
        runShards(shards, diagonals, collect);
    }

    // Each shard widened a range of its own; diagonal order is shard order.
    for (size_t i = 0; i < shards; ++i) {
        VisibleTileShard& shard = m_workerFloors[i];
        if (shard.floorMin <= shard.floorMax) {
            m_floorMin = std::min(m_floorMin, shard.floorMin);
            m_floorMax = std::max(m_floorMax, shard.floorMax);
        }
        for (size_t floor = 0; floor < shard.floors.size() && floor < m_floors.size(); ++floor) {
            auto& into = m_floors[floor];
            auto& from = shard.floors[floor];
            into.tiles.insert(into.tiles.end(), from.tiles.begin(), from.tiles.end());
            into.lightBlocking.insert(into.lightBlocking.end(), from.lightBlocking.begin(), from.lightBlocking.end());
        }
    }
}
