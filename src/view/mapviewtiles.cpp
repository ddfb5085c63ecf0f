#include <algorithm>
#include <array>
#include <functional>
#include <numeric>

#include "core/workerpasses.h"
#include "core/workerpool.h"
#include "features/gameconfig.h"
#include "view/mapview.h"
#include "world/map.h"
#include "world/tile.h"

namespace {

constexpr uint8_t FloorViewModeAlwaysTransparent = 4;
constexpr uint32_t TileFlagBlocksLight = 0x1;

// The cells forEachTile walks on the diagonals from `start` to `end` of a
// draw area `width` x `height`.
int cellsOn(int start, int end, int width, int height)
{
    int cells = 0;
    for (int d = start; d < end; ++d)
        cells += std::min(width - 1, d) - std::max(0, d - height) + 1;
    return cells;
}

} // namespace

template<typename Visit>
void MapView::forEachTile(uint8_t floor, int startDiagonal, int endDiagonal, Visit&& visit) const
{
    const int width = m_drawDimension.width();
    const int height = m_drawDimension.height();
    const Position& camera = m_placement.camera;
    // A batch of cells is looked up before any is visited, each tile's
    // object asked for as it is found: the misses of a tile's lines then
    // overlap those of the others instead of coming one cell at a time,
    // and most on a thread whose caches the last rebuild left cold.
    constexpr int Batch = 16;
    std::array<const TilePtr*, Batch> found;
    for (int d = startDiagonal; d < endDiagonal; ++d) {
        int x = std::max(0, d - height);
        const int end = std::min(width, d + 1);
        while (x < end) {
            int count = 0;
            for (; x < end && count < Batch; ++x) {
                Position position(camera.x + x - m_virtualCenterOffset.x, camera.y + (d - x) - m_virtualCenterOffset.y,
                                  camera.z);
                if (!position.perspectiveUp(camera.z - floor))
                    continue;
                const TilePtr& tile = g_map.getTile(position);
                if (!tile)
                    continue;
                // Its fields past the first line, wherever the lines fall.
                const char* object = reinterpret_cast<const char*>(tile.get());
                for (size_t at = 64; at < sizeof(Tile); at += 64)
                    __builtin_prefetch(object + at);
                __builtin_prefetch(object + sizeof(Tile) - 1);
                found[count++] = &tile;
            }
            for (int i = 0; i < count; ++i) {
                if ((*found[i])->hasThingsToDraw())
                    visit(*found[i]);
            }
        }
    }
}

void MapView::collectVisibleTiles(VisibleTileShard& shard, int startDiagonal, int endDiagonal, uint8_t firstFloor,
                                  bool skipCovered)
{
    shard.tiles.clear();
    shard.lightBlocking.clear();
    shard.corpses.clear();
    shard.floors.assign(m_floors.size(), {});
    const Position& camera = m_placement.camera;
    // Blockers only matter to a light pass that runs: in full light none.
    const bool lightBlockers = isDrawingLights();
    for (int floor = m_cachedLastVisibleFloor; floor >= firstFloor; --floor) {
        const auto z = static_cast<uint8_t>(floor);
        const size_t tilesBefore = shard.tiles.size();
        const size_t lightBlockingBefore = shard.lightBlocking.size();
        forEachTile(z, startDiagonal, endDiagonal, [&](const TilePtr& tile) {
            // No corpse clears a neighbour before every shard got here.
            if (!tile->isDrawingTopAndCreature())
                tile->setDrawTopAndCreature(true);
            bool drawn = true;
            if (skipCovered) {
                if (m_floorViewMode == FloorViewModeAlwaysTransparent)
                    drawn = !(z < camera.z && tile->isCovered(m_cachedFirstVisibleFloor));
                else
                    drawn = !tile->isCompletelyCovered(m_cachedFirstVisibleFloor, m_recheckCovered);
            }
            if (drawn) {
                shard.tiles.push_back(&tile);
                if (tile->hasFlag(TileFlagLyingCorpse))
                    shard.corpses.push_back(&tile);
                else
                    tile->collectLyingCorpseNeighbours();
            }
            if (lightBlockers && (tile->isFullyOpaque() || tile->hasLargeGround(false) || tile->hasFlag(TileFlagBlocksLight)))
                shard.lightBlocking.push_back(&tile);
        });
        shard.floors[floor].tiles = static_cast<uint32_t>(shard.tiles.size() - tilesBefore);
        shard.floors[floor].lightBlocking = static_cast<uint32_t>(shard.lightBlocking.size() - lightBlockingBefore);
    }
}

void MapView::preLoad()
{
    // A light map asked for before the main thread had made its texture, or
    // resized while lights were off, takes its size here, before the frame
    // records the light pool: else the lights would stay off for good.
    if (isDrawingLights())
        resizeLightView();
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
    const unsigned threads = g_workerPool.getThreadCount() + 1;
    // One shard of equal diagonals for each thread of the pool.
    unsigned shards = m_shardCount != 0 ? m_shardCount : (m_parallelRebuild ? g_workerPool.getThreadCount() : 1);
    shards = std::clamp<unsigned>(shards, 1, std::max(1, diagonals / MinDiagonalsPerShard));
    const int per = (diagonals + static_cast<int>(shards) - 1) / static_cast<int>(shards);
    shards = static_cast<unsigned>((diagonals + per - 1) / per);
    if (m_workerFloors.size() < shards)
        m_workerFloors.resize(shards);
    // The threads take the shards longest first: the middle ones hold many
    // times the cells of the corners, and a helper the pool wakes late then
    // takes a corner instead of holding up the pass with a long shard. The
    // order holds until the draw area or the split changes.
    if (m_shardOrderDimension != m_drawDimension || m_shardOrderPer != per) {
        m_shardOrderDimension = m_drawDimension;
        m_shardOrderPer = per;
        std::vector<int> cells(shards);
        for (unsigned shard = 0; shard < shards; ++shard) {
            const int start = static_cast<int>(shard) * per;
            cells[shard] =
                cellsOn(start, std::min(diagonals, start + per), m_drawDimension.width(), m_drawDimension.height());
        }
        m_shardOrder.resize(shards);
        std::iota(m_shardOrder.begin(), m_shardOrder.end(), 0u);
        std::stable_sort(m_shardOrder.begin(), m_shardOrder.end(),
                         [&](unsigned a, unsigned b) { return cells[a] > cells[b]; });
    }

    enum Pass : unsigned { Collect, Place, Release, Passes };
    const std::function<void(unsigned, unsigned)> work = [&, per](unsigned pass, unsigned piece) {
        const unsigned shard = m_shardOrder[piece];
        if (pass == Collect) {
            const int start = static_cast<int>(shard) * per;
            collectVisibleTiles(m_workerFloors[shard], start, std::min(diagonals, start + per), firstFloor,
                                checkCovered);
        } else if (pass == Place) {
            placeShard(shard, shards);
        } else {
            releaseShard(shard);
        }
    };
    const std::function<void(unsigned)> afterPass = [&](unsigned pass) {
        if (pass != Collect)
            return;
        layOutShards(shards);
        // Every shard has set its flags by now. On this thread alone: corpses
        // of two shards may clear the same neighbour.
        for (unsigned i = 0; i < shards; ++i) {
            for (const TilePtr* corpse : m_workerFloors[i].corpses)
                (*corpse)->collectLyingCorpseNeighbours();
        }
    };
    try {
        runInPasses(g_workerPool, std::min(shards, threads) - 1, shards, Passes, work, afterPass, m_rebuildTimings);
    } catch (...) {
        // Half-placed lists may hold empty slots: none is left to draw.
        for (auto& floor : m_floors) {
            floor.tiles.clear();
            floor.lightBlocking.clear();
        }
        for (unsigned i = 0; i < shards; ++i)
            m_workerFloors[i].released.clear();
        throw;
    }
    finishShards(shards);
}

void MapView::layOutShards(unsigned shards)
{
    m_floorListSizes.resize(m_floors.size());
    for (size_t floor = 0; floor < m_floors.size(); ++floor) {
        FloorListSizes& sizes = m_floorListSizes[floor];
        sizes.oldTiles = static_cast<uint32_t>(m_floors[floor].tiles.size());
        sizes.oldLightBlocking = static_cast<uint32_t>(m_floors[floor].lightBlocking.size());
        // Diagonal order is shard order.
        uint32_t tiles = 0;
        uint32_t lightBlocking = 0;
        for (unsigned i = 0; i < shards; ++i) {
            VisibleTileShard::FloorRun& run = m_workerFloors[i].floors[floor];
            run.tilesAt = tiles;
            run.lightBlockingAt = lightBlocking;
            tiles += run.tiles;
            lightBlocking += run.lightBlocking;
        }
        sizes.newTiles = tiles;
        sizes.newLightBlocking = lightBlocking;
        // Longer lists grow here; shorter ones shrink once emptied.
        if (tiles > sizes.oldTiles)
            m_floors[floor].tiles.resize(tiles);
        if (lightBlocking > sizes.oldLightBlocking)
            m_floors[floor].lightBlocking.resize(lightBlocking);
    }
}

namespace {

// Puts the tiles of the slots into the list from `at` on; what the list
// held there before, when another tile, goes to `released`.
void place(std::vector<TilePtr>& list, uint32_t at, const TilePtr* const* slots, uint32_t count,
           std::vector<TilePtr>& released)
{
    for (uint32_t i = 0; i < count; ++i) {
        TilePtr& into = list[at + i];
        const TilePtr& tile = *slots[i];
        if (into == tile)
            continue;
        if (into)
            released.push_back(std::move(into));
        into = tile;
    }
}

// Moves the shard's part of the list's entries from `from` to `to` into
// `released`, leaving them empty.
void releaseTail(std::vector<TilePtr>& list, uint32_t from, uint32_t to, unsigned shard, unsigned shards,
                 std::vector<TilePtr>& released)
{
    if (from >= to)
        return;
    const uint64_t length = to - from;
    const auto begin = static_cast<uint32_t>(from + length * shard / shards);
    const auto end = static_cast<uint32_t>(from + length * (shard + 1) / shards);
    for (uint32_t i = begin; i < end; ++i) {
        if (list[i])
            released.push_back(std::move(list[i]));
    }
}

} // namespace

void MapView::placeShard(unsigned shard, unsigned shards)
{
    VisibleTileShard& own = m_workerFloors[shard];
    own.released.clear();
    size_t tiles = 0;
    size_t lightBlocking = 0;
    // The shard collected its floors from the last visible one down.
    for (int floor = static_cast<int>(m_floors.size()) - 1; floor >= 0; --floor) {
        const VisibleTileShard::FloorRun& run = own.floors[floor];
        FloorTiles& lists = m_floors[floor];
        place(lists.tiles, run.tilesAt, own.tiles.data() + tiles, run.tiles, own.released);
        place(lists.lightBlocking, run.lightBlockingAt, own.lightBlocking.data() + lightBlocking, run.lightBlocking,
              own.released);
        tiles += run.tiles;
        lightBlocking += run.lightBlocking;
        const FloorListSizes& sizes = m_floorListSizes[floor];
        releaseTail(lists.tiles, sizes.newTiles, sizes.oldTiles, shard, shards, own.released);
        releaseTail(lists.lightBlocking, sizes.newLightBlocking, sizes.oldLightBlocking, shard, shards, own.released);
    }
}

void MapView::releaseShard(unsigned shard)
{
    // Every list holds its new tiles now, and a tile sits in two of the
    // old slots at most: with more holders than that, or in the map (which
    // holds still), letting go here leaves it alive. The rest, tiles the
    // map dropped, wait for the rebuilding thread: a worker must not be
    // the last holder of a tile.
    std::vector<TilePtr>& released = m_workerFloors[shard].released;
    size_t kept = 0;
    for (TilePtr& tile : released) {
        if (tile.use_count() > 2 || g_map.getTile(tile->getPosition()) == tile)
            tile.reset();
        else
            released[kept++] = std::move(tile);
    }
    released.resize(kept);
}

void MapView::finishShards(unsigned shards)
{
    for (size_t floor = 0; floor < m_floors.size(); ++floor) {
        const FloorListSizes& sizes = m_floorListSizes[floor];
        m_floors[floor].tiles.resize(sizes.newTiles);
        m_floors[floor].lightBlocking.resize(sizes.newLightBlocking);
        if (sizes.newTiles != 0 || sizes.newLightBlocking != 0) {
            const auto z = static_cast<uint8_t>(floor);
            m_floorMin = std::min(m_floorMin, z);
            m_floorMax = std::max(m_floorMax, z);
        }
    }
    for (unsigned i = 0; i < shards; ++i)
        m_workerFloors[i].released.clear();
}
