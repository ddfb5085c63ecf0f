// Collecting the visible tiles of a large view in shards on the worker pool
// against one shard doing it all, in paired rounds: the ratio is the pool's
// time over one thread's, with the same lists from both. The second figure
// steps the camera a tile east or back before every rebuild, as a walk
// does, so nearly every slot of the lists changes. Beside the ratio (and
// `x_best_tenth`, see lowTenth), the medians of the pool's rebuilds: when its last helper joined, how long
// each pass took (placing counts the layout before it) and its longest
// collecting shard, in microseconds; and what the split allows at best:
// one thread's time for the longest shard, collected in turn with the
// others, over its whole rebuild.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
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
#include "world/tile.h"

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

// A view of `side` x `side` drawn cells at the map's camera.
std::shared_ptr<MapView> viewOver(const GroundedMap& map, int side)
{
    auto view = std::make_shared<MapView>();
    view->setLimitVisibleDimension(false);
    view->setVisibleDimension(Size(side - 3, side - 3));
    view->setCameraPosition(map.camera);
    return view;
}

// The first diagonal of each of `shards` shards of the view's split (equal
// diagonals) or of one balanced by cells, and the end.
std::vector<int> shardStarts(const Size& draw, unsigned shards, bool balanced)
{
    const int width = draw.width();
    const int height = draw.height();
    const int diagonals = width + height - 1;
    std::vector<int> starts;
    if (!balanced) {
        const int per = (diagonals + static_cast<int>(shards) - 1) / static_cast<int>(shards);
        for (int start = 0; start < diagonals; start += per)
            starts.push_back(start);
    } else {
        const auto cellsOf = [&](int d) { return std::min(width - 1, d) - std::max(0, d - height) + 1; };
        long total = 0;
        for (int d = 0; d < diagonals; ++d)
            total += cellsOf(d);
        long cells = 0;
        starts.push_back(0);
        for (int d = 0; d < diagonals && starts.size() < shards; ++d) {
            cells += cellsOf(d);
            if (cells * static_cast<long>(shards) >= total * static_cast<long>(starts.size()))
                starts.push_back(d + 1);
        }
    }
    starts.push_back(diagonals);
    return starts;
}

// The one-thread time of the longest of the shards starting at `starts`
// over the time of the view's whole rebuild: the least ratio the split
// allows, with no time lost to the pool. The shards are collected in turn,
// as a whole rebuild walks them, so each finds the caches as it would.
template<typename Rebuild>
double splitBound(MapView& view, const std::vector<int>& starts, Rebuild rebuild)
{
    const size_t shards = starts.size() - 1;
    std::vector<std::vector<double>> shardTimes(shards);
    std::vector<double> rebuilds;
    VisibleTileShard lists;
    for (int round = 0; round < 50; ++round) {
        rebuilds.push_back(pairedrounds::secondsOf(rebuild));
        for (size_t shard = 0; shard < shards; ++shard) {
            const auto collect = [&] {
                view.collectVisibleTiles(lists, starts[shard], starts[shard + 1], view.getFloorMin(), true);
            };
            shardTimes[shard].push_back(pairedrounds::secondsOf(collect));
        }
    }
    double longest = 0;
    for (auto& times : shardTimes)
        longest = std::max(longest, pairedrounds::median(times));
    return longest / pairedrounds::median(rebuilds);
}

// The value a tenth of `values` lie below. A benchmark's `x_best_tenth`,
// the subject's best tenth over the reference's, is what both take when no
// neighbour takes their processors (a tenth of the ratios would pick the
// rounds whose reference a neighbour slowed).
double lowTenth(std::vector<double> values)
{
    const auto at = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 10);
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

void collectVisibleTiles(benchmark::State& state, bool walking)
{
    const int side = static_cast<int>(state.range(0));
    GroundedMap map(side);
    // A visible side over 115 rebuilds on the pool of its own accord.
    const auto pooled = viewOver(map, side);
    const auto single = viewOver(map, side);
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
    const pairedrounds::Rounds rounds = pairedrounds::timeRounds(
        state, pairedrounds::NoWork{}, [&] { rebuild(*single); }, pairedrounds::NoWork{}, rebuildPooled,
        pairedrounds::NoWork{}, pairedrounds::NoWork{});
    state.counters["x_one_thread"] = pairedrounds::median(rounds.ratios);
    state.counters["x_best_tenth"] = lowTenth(rounds.subject) / lowTenth(rounds.reference);
    pooled->setRebuildTimings(nullptr);
    state.counters["helpers_joined_us"] = pairedrounds::median(joined);
    state.counters["collect_us"] = pairedrounds::median(passes[0]);
    state.counters["place_us"] = pairedrounds::median(passes[1]);
    state.counters["release_us"] = pairedrounds::median(passes[2]);
    state.counters["longest_shard_us"] = pairedrounds::median(longestShard);
    state.counters["split_bound"] =
        splitBound(*single, shardStarts(single->getDrawDimension(), g_workerPool.getThreadCount(), false),
                   [&] { rebuild(*single); });
    if (pooled->getFloors()[7].tiles != single->getFloors()[7].tiles)
        state.SkipWithError("the shards' lists differ from one thread's");
    state.counters["threads"] = g_workerPool.getThreadCount();
}

void BM_CollectVisibleTiles(benchmark::State& state) { collectVisibleTiles(state, false); }
void BM_CollectVisibleTilesWalking(benchmark::State& state) { collectVisibleTiles(state, true); }
BENCHMARK(BM_CollectVisibleTiles)->Arg(120)->Arg(204)->UseManualTime();
BENCHMARK(BM_CollectVisibleTilesWalking)->Arg(120)->Arg(204)->UseManualTime();

// -- the bound the machine sets, with no pool in between ---------------------
// Threads started beforehand, one per shard, spin on a generation counter;
// the caller starts a generation and waits for all: each collects its shard
// with the view's own code, with no wake-up, claim or later pass. That time
// over one thread's whole rebuild, in paired rounds, is the least ratio the
// split can reach on this machine. The threads sleep while the reference
// runs (twelve spinning threads would take its processor) and all spin
// before the timed run starts. The same with the shards cut to
// equal cells instead of equal diagonals shows what the split itself costs.
// Beside: the median run back to back with the last (each thread finds its
// shard where its last run left it) and after 64 MB of other data passed
// through the caches, and `split_bound` as in BM_CollectVisibleTiles.

void spinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

class SpinningThreads
{
public:
    SpinningThreads(unsigned count, std::function<void(unsigned)> work) : m_work(std::move(work)), m_times(count)
    {
        for (unsigned i = 0; i < count; ++i)
            m_threads.emplace_back([this, i] { loop(i); });
    }
    ~SpinningThreads()
    {
        m_stop.store(true);
        m_armed.fetch_add(1);
        m_armed.notify_all();
        for (auto& thread : m_threads)
            thread.join();
    }

    // Wakes the threads and returns once every one spins.
    void arm()
    {
        m_spinning.store(0);
        m_armed.fetch_add(1);
        m_armed.notify_all();
        while (m_spinning.load(std::memory_order_acquire) < m_threads.size())
            spinPause();
    }

    // One generation: every thread runs its piece; the caller waits for all.
    void run()
    {
        m_done.store(0, std::memory_order_relaxed);
        m_generation.fetch_add(1, std::memory_order_release);
        while (m_done.load(std::memory_order_acquire) < m_threads.size())
            spinPause();
    }

    // The longest piece of the last generation.
    double longestSeconds() const
    {
        double longest = 0;
        for (const auto& time : m_times)
            longest = std::max(longest, time.seconds);
        return longest;
    }

private:
    void loop(unsigned index)
    {
        unsigned armed = 0;
        unsigned generation = 0;
        for (;;) {
            m_armed.wait(armed);
            armed = m_armed.load();
            if (m_stop.load())
                return;
            m_spinning.fetch_add(1, std::memory_order_release);
            unsigned now;
            while ((now = m_generation.load(std::memory_order_acquire)) == generation)
                spinPause();
            generation = now;
            const auto start = std::chrono::steady_clock::now();
            m_work(index);
            m_times[index].seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            m_done.fetch_add(1, std::memory_order_release);
        }
    }

    struct alignas(64) Time
    {
        double seconds = 0;
    };
    std::function<void(unsigned)> m_work;
    std::vector<Time> m_times;
    alignas(64) std::atomic<unsigned> m_generation{0};
    alignas(64) std::atomic<unsigned> m_done{0};
    alignas(64) std::atomic<unsigned> m_armed{0};
    std::atomic<unsigned> m_spinning{0};
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// The floor's tiles of the shards, in shard order: the view's list.
std::vector<TilePtr> joinedFloor(const std::vector<VisibleTileShard>& shards, size_t floor)
{
    std::vector<TilePtr> tiles;
    for (const auto& shard : shards) {
        size_t at = 0;
        for (size_t above = shard.floors.size() - 1; above > floor; --above)
            at += shard.floors[above].tiles;
        for (uint32_t i = 0; i < shard.floors[floor].tiles; ++i)
            tiles.push_back(*shard.tiles[at + i]);
    }
    return tiles;
}

// A one-thread view over the map, rebuilt once.
std::shared_ptr<MapView> oneThreadView(const GroundedMap& map, int side)
{
    auto view = viewOver(map, side);
    view->setShardCount(1);
    view->updateVisibleTiles();
    return view;
}

// Writes 64 MB, so that the caches hold none of the map's data.
void evictCaches()
{
    static std::vector<char> other(64 << 20);
    static unsigned char fill = 0;
    std::memset(other.data(), ++fill, other.size());
    benchmark::DoNotOptimize(other.data());
}

void collectShardsOnWaitingThreads(benchmark::State& state, bool balanced)
{
    const int side = static_cast<int>(state.range(0));
    GroundedMap map(side);
    const auto view = oneThreadView(map, side);
    const std::vector<int> starts = shardStarts(view->getDrawDimension(), g_workerPool.getThreadCount(), balanced);
    const auto shards = static_cast<unsigned>(starts.size() - 1);
    std::vector<VisibleTileShard> lists(shards);
    const uint8_t firstFloor = view->getFloorMin();
    SpinningThreads threads(shards, [&](unsigned shard) {
        view->collectVisibleTiles(lists[shard], starts[shard], starts[shard + 1], firstFloor, true);
    });
    const auto rebuild = [&] { view->updateVisibleTiles(); };
    const auto run = [&] { threads.run(); };
    std::vector<double> longest;
    const pairedrounds::Rounds rounds = pairedrounds::timeRounds(
        state, pairedrounds::NoWork{}, rebuild, [&] { threads.arm(); }, run, pairedrounds::NoWork{},
        [&] { longest.push_back(threads.longestSeconds() * 1e6); });
    state.counters["x_one_thread"] = pairedrounds::median(rounds.ratios);
    state.counters["x_best_tenth"] = lowTenth(rounds.subject) / lowTenth(rounds.reference);
    state.counters["longest_shard_us"] = pairedrounds::median(longest);
    std::vector<double> backToBack;
    std::vector<double> afterEvicting;
    for (int round = 0; round < 100; ++round) {
        threads.arm();
        backToBack.push_back(pairedrounds::secondsOf(run) * 1e6);
        evictCaches();
        threads.arm();
        afterEvicting.push_back(pairedrounds::secondsOf(run) * 1e6);
    }
    state.counters["back_to_back_us"] = pairedrounds::median(backToBack);
    state.counters["after_evicting_us"] = pairedrounds::median(afterEvicting);
    state.counters["split_bound"] = splitBound(*view, starts, rebuild);
    state.counters["shards"] = shards;
    for (size_t floor = 0; floor < view->getFloors().size(); ++floor) {
        if (joinedFloor(lists, floor) != view->getFloors()[floor].tiles) {
            state.SkipWithError("the shards' lists differ from one thread's");
            return;
        }
    }
}

void BM_CollectShardsOnWaitingThreadsBound(benchmark::State& state) { collectShardsOnWaitingThreads(state, false); }
void BM_CollectBalancedShardsOnWaitingThreadsBound(benchmark::State& state)
{
    collectShardsOnWaitingThreads(state, true);
}
BENCHMARK(BM_CollectShardsOnWaitingThreadsBound)->Arg(120)->Arg(204)->UseManualTime();
BENCHMARK(BM_CollectBalancedShardsOnWaitingThreadsBound)->Arg(120)->Arg(204)->UseManualTime();

// One thread's rebuild after 64 MB of other data passed through the caches
// against one right after another rebuild (`x_cold`): how much of one
// thread's time waits on memory. `read_bytes_per_cell` is what the
// collection pulls into the caches per drawn cell: the lines its tile
// object spans and the map's 16-byte slot.
void BM_CollectOneThreadAfterEvicting(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    GroundedMap map(side);
    const auto view = oneThreadView(map, side);
    const auto rebuild = [&] { view->updateVisibleTiles(); };
    state.counters["x_cold"] =
        pairedrounds::median(pairedrounds::timeRounds(state, rebuild, rebuild, evictCaches, rebuild,
                                                      pairedrounds::NoWork{}, pairedrounds::NoWork{})
                                 .ratios);
    double lines = 0;
    const auto& tiles = view->getFloors()[map.camera.z].tiles;
    for (const TilePtr& tile : tiles) {
        const auto first = reinterpret_cast<uintptr_t>(tile.get()) / 64;
        const auto last = (reinterpret_cast<uintptr_t>(tile.get()) + sizeof(Tile) - 1) / 64;
        lines += static_cast<double>(last - first + 1);
    }
    state.counters["read_bytes_per_cell"] = lines * 64 / static_cast<double>(tiles.size()) + sizeof(TilePtr);
}
BENCHMARK(BM_CollectOneThreadAfterEvicting)->Arg(120)->Arg(204)->UseManualTime();

} // namespace
