// Saving the minimap's cache file (the blocks gathered under the lock, each
// compressed, the records written to a file) against zlib's compress2 of
// the same blocks' bytes alone, in the same rounds.

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "common/pairedrounds.h"
#include "common/tempdir.h"
#include "resources/resourcemanager.h"
#include "world/minimap.h"

namespace {

constexpr int BlocksPerSide = 8;

// Seen terrain: colour areas of a few tiles with scattered blockers, so the
// blocks compress about as a walked map's do.
void fillBlocks()
{
    uint32_t seed = 12345;
    for (int by = 0; by < BlocksPerSide; ++by) {
        for (int bx = 0; bx < BlocksPerSide; ++bx) {
            const MinimapBlockPtr block = g_minimap.getOrCreateBlock(Position(bx * 64, by * 64, 7));
            for (int y = 0; y < 64; ++y) {
                for (int x = 0; x < 64; ++x) {
                    seed = seed * 1103515245 + 12345;
                    const bool blocked = (seed >> 16) % 9 == 0;
                    const auto color = static_cast<uint8_t>(((x / 5 + y / 7 + bx * 3 + by) % 12) * 18);
                    block->updateTile(
                        bx * 64 + x, by * 64 + y,
                        {static_cast<uint8_t>(blocked ? 7 : 1), color, static_cast<uint8_t>(blocked ? 10 : 15)});
                }
            }
        }
    }
}

} // namespace

static void BM_SaveKzmm(benchmark::State& state)
{
    // On a memory file system where there is one: the waits of a disk that
    // other processes write to are no part of the save.
    if (std::filesystem::is_directory("/dev/shm"))
        setenv("TMPDIR", "/dev/shm", 1);
    TempDir dir{"kvn-minimap-bench"};
    g_resources.init("world_bench");
    g_resources.setWriteDir(dir.path().string());
    g_minimap.init();
    fillBlocks();
    std::vector<MinimapBlockPtr> blocks;
    for (int i = 0; i < BlocksPerSide * BlocksPerSide; ++i)
        blocks.push_back(g_minimap.getTileEx(Position(i % BlocksPerSide * 64, i / BlocksPerSide * 64, 7)).first);
    size_t checksum = 0;

    const auto compressOnly = [&] {
        Bytef out[Minimap::MaxBlockRecordSize];
        for (const auto& block : blocks) {
            uLongf size = sizeof(out);
            compress2(out, &size, reinterpret_cast<const Bytef*>(block->getTiles().data()), MinimapBlock::Bytes, 3);
            checksum += size;
        }
    };
    const auto save = [&] { g_minimap.saveKzmm("bench.kzmm"); };
    pairedrounds::run(state, compressOnly, save, "save/compress2");
    benchmark::DoNotOptimize(checksum);
    state.counters["file bytes"] = static_cast<double>(std::filesystem::file_size(dir.file("bench.kzmm")));
    state.counters["compressed bytes"] = static_cast<double>(checksum / state.iterations());
    g_minimap.terminate();
    g_resources.terminate();
}
BENCHMARK(BM_SaveKzmm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
