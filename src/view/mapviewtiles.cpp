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
    const Position& camera = m_cameraPosition;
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
    const Position& camera = m_cameraPosition;
    for (int floor = m_cachedLastVisibleFloor; floor >= firstFloor; --floor) {
        FloorTiles& lists = shard.floors[floor];
        const auto z = static_cast<uint8_t>(floor);
        forEachTile(z, startDiagonal, endDiagonal, [&](const TilePtr& tile) {
            bool drawn = true;
            if (skipCovered) {
                if (m_floorViewMode == FloorViewModeAlwaysTransparent)
                    drawn = !(z < camera.z && tile->isCovered(m_cachedFirstVisibleFloor));
                else
                    drawn = !tile->isCompletelyCovered(m_cachedFirstVisibleFloor, m_resetCoveredCache);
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

void MapView::updateVisibleTiles()
{
    for (auto& floor : m_floors) {
        floor.tiles.clear();
        floor.lightBlocking.clear();
    }
    m_cachedFirstVisibleFloor = calcFirstVisibleFloor(true);
    m_cachedLastVisibleFloor = std::max(m_cachedFirstVisibleFloor, calcLastVisibleFloor());
    m_floorMin = m_floorMax = m_cameraPosition.z;
    m_updateTilesPos = false;
    if (!m_cameraPosition.isMapPosition())
        return;

    const int diagonals = m_drawDimension.width() + m_drawDimension.height() - 1;
    unsigned shards = m_shardCount != 0 ? m_shardCount : g_workerPool.getThreadCount();
    shards = std::clamp<unsigned>(shards, 1, std::max(1, diagonals / MinDiagonalsPerShard));
    const uint8_t firstFloor = m_cachedFirstVisibleFloor;
    const auto eachFloor = [&](int start, int end, const auto& visit) {
        for (int floor = m_cachedLastVisibleFloor; floor >= firstFloor; --floor)
            forEachTile(static_cast<uint8_t>(floor), start, end, visit);
    };

    // Every flag is set before any corpse clears a neighbour's, which may
    // lie in another shard.
    const auto resetFlags = [&](int start, int end) {
        eachFloor(start, end, [](const TilePtr& tile) { tile->setDrawTopAndCreature(true); });
    };
    std::vector<VisibleTileShard> results(shards);
    std::vector<VisibleTileShard>* out = &results;
    const int per = (diagonals + static_cast<int>(shards) - 1) / static_cast<int>(shards);
    const auto collect = [&, out, per](int start, int end) {
        collectVisibleTiles((*out)[start / per], start, end, firstFloor, true);
    };
    if (shards == 1) {
        resetFlags(0, diagonals);
        collect(0, diagonals);
    } else {
        runShards(shards, diagonals, resetFlags);
        runShards(shards, diagonals, collect);
    }
    m_resetCoveredCache = false;

    // Each shard widened a range of its own; diagonal order is shard order.
    for (auto& shard : results) {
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
