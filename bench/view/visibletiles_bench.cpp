// Collecting the visible tiles of a large view in shards on the worker pool
// against one shard doing it all, in paired rounds: the ratio is the pool's
// time over one thread's, with the same lists from both. The second figure
// steps the camera a tile east or back before every rebuild, as a walk
// does, so nearly every slot of the lists changes. Beside the ratio, the
// medians of the pool's rebuilds: when its last helper joined, how long
// each pass took (placing counts the layout before it) and its longest
// collecting shard, in microseconds; and what the split allows at best:
// one thread's time for the longest shard, collected in turn with the
// others, over its whole rebuild.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "common/assetgen.h"
#include "common/files.h"
#include "common/pairedrounds.h"
#include "common/tempdir.h"
#include "core/workerpasses.h"
#include "core/workerpool.h"
#include "features/gamefeatures.h"
#include "resources/resourcemanager.h"
#include "things/thingtypemanager.h"
#include "view/mapview.h"
#include "world/item.h"
#include "world/map.h"
#include "world/minimap.h"

namespace {

using namespace std::chrono_literals;

double microseconds(std::chrono::nanoseconds time) { return std::chrono::duration<double, std::micro>(time).count(); }

// Grounds under a view of `side` x `side` on the floors 5 to 7.
struct GroundedMap
{
    explicit GroundedMap(int side)
    {
        g_resources.init("view_bench");
        g_resources.addSearchPath(dir.path().string());
        g_gameFeatures.setClientVersion(0);
        g_gameFeatures.setClientVersion(1098);
        g_gameFeatures.enableFeature(18);
        g_things.init();
        assetgen::DatFile file;
        assetgen::DatType ground;
        ground.attributes = {{0, assetgen::Bytes().u16(100).data()}};
        ground.groups.front().sprites.assign(1, 0);
        file.items = {ground};
        ::writeFile(dir.file("view.dat"), assetgen::writeDat(file, assetgen::DatLayout{}));
        g_things.loadDat("view.dat");
        g_minimap.init();
        g_map.init();
        const int half = side / 2 + 4;
        for (int z = 5; z <= 7; ++z) {
            for (int x = -half; x <= half; ++x) {
                for (int y = -half; y <= half; ++y)
                    g_map.addThing(Item::create(100), Position(camera.x + x, camera.y + y, z));
            }
        }
    }
    ~GroundedMap()
    {
        g_map.clean();
        g_minimap.terminate();
        g_things.terminate();
        g_gameFeatures.setClientVersion(0);
        g_resources.terminate();
    }

    TempDir dir;
    Position camera{1000, 1000, 7};
};

// The one-thread time of the longest of `shards` shards of equal diagonals
// over the time of the view's whole rebuild: the least ratio the split
// allows, with no time lost to the pool. The shards are collected in turn,
// as a whole rebuild walks them, so each finds the caches as it would.
template<typename Rebuild>
double splitBound(MapView& view, unsigned shards, Rebuild rebuild)
{
    const int diagonals = view.getDrawDimension().width() + view.getDrawDimension().height() - 1;
    const int per = (diagonals + static_cast<int>(shards) - 1) / static_cast<int>(shards);
    std::vector<std::vector<double>> shardTimes(shards);
    std::vector<double> rebuilds;
    VisibleTileShard lists;
    for (int round = 0; round < 50; ++round) {
        rebuilds.push_back(pairedrounds::secondsOf(rebuild));
        for (unsigned shard = 0; shard < shards; ++shard) {
            const int start = static_cast<int>(shard) * per;
            const auto collect = [&] {
                view.collectVisibleTiles(lists, start, std::min(diagonals, start + per), view.getFloorMin(), true);
            };
            shardTimes[shard].push_back(pairedrounds::secondsOf(collect));
        }
    }
    double longest = 0;
    for (auto& times : shardTimes)
        longest = std::max(longest, pairedrounds::median(times));
    return longest / pairedrounds::median(rebuilds);
}

void collectVisibleTiles(benchmark::State& state, bool walking)
{
    const int side = static_cast<int>(state.range(0));
    GroundedMap map(side);
    auto pooled = std::make_shared<MapView>();
    auto single = std::make_shared<MapView>();
    // A visible side over 115 rebuilds on the pool of its own accord.
    for (const auto& view : {pooled, single}) {
        view->setLimitVisibleDimension(false);
        view->setVisibleDimension(Size(side - 3, side - 3));
        view->setCameraPosition(map.camera);
    }
    single->setShardCount(1);
    if (!pooled->isParallelRebuild()) {
        state.SkipWithError("the view does not rebuild on the pool");
        return;
    }
    pooled->updateVisibleTiles();
    single->updateVisibleTiles();
    if (pooled->getFloors()[7].tiles != single->getFloors()[7].tiles) {
        state.SkipWithError("the shards' lists differ from one thread's");
        return;
    }
    const auto rebuild = [&](MapView& view) {
        if (walking) {
            Position camera = view.getPlacement().camera;
            camera.x = camera.x == map.camera.x ? map.camera.x + 1 : map.camera.x;
            view.setCameraPosition(camera);
        }
        view.updateVisibleTiles();
    };
    PassTimings timings;
    pooled->setRebuildTimings(&timings);
    std::vector<double> joined;
    std::vector<double> passes[3];
    std::vector<double> longestShard;
    const auto rebuildPooled = [&] {
        rebuild(*pooled);
        joined.push_back(microseconds(timings.lastHelperJoined));
        if (!timings.longestPiece.empty())
            longestShard.push_back(microseconds(timings.longestPiece.front()));
        for (size_t pass = 0; pass < timings.passEnded.size() && pass < 3; ++pass)
            passes[pass].push_back(microseconds(timings.passEnded[pass] - (pass ? timings.passEnded[pass - 1] : 0ns)));
    };
    pairedrounds::run(state, [&] { rebuild(*single); }, rebuildPooled, "x_one_thread");
    pooled->setRebuildTimings(nullptr);
    state.counters["helpers_joined_us"] = pairedrounds::median(joined);
    state.counters["collect_us"] = pairedrounds::median(passes[0]);
    state.counters["place_us"] = pairedrounds::median(passes[1]);
    state.counters["release_us"] = pairedrounds::median(passes[2]);
    state.counters["longest_shard_us"] = pairedrounds::median(longestShard);
    state.counters["split_bound"] = splitBound(*single, g_workerPool.getThreadCount(), [&] { rebuild(*single); });
    if (pooled->getFloors()[7].tiles != single->getFloors()[7].tiles)
        state.SkipWithError("the shards' lists differ from one thread's");
    state.counters["threads"] = g_workerPool.getThreadCount();
}

void BM_CollectVisibleTiles(benchmark::State& state) { collectVisibleTiles(state, false); }
void BM_CollectVisibleTilesWalking(benchmark::State& state) { collectVisibleTiles(state, true); }
BENCHMARK(BM_CollectVisibleTiles)->Arg(120)->Arg(204)->UseManualTime();
BENCHMARK(BM_CollectVisibleTilesWalking)->Arg(120)->Arg(204)->UseManualTime();

} // namespace
