// Reading a 100 MB asset through a cached FileStream, value by value (open
// included, or the reads of a stream cached once) and in bulk, against a
// plain memcpy of the same bytes in the same rounds ("x_memcpy" is the
// median ratio).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/pairedrounds.h"
#include "common/tempdir.h"
#include "resources/resourcemanager.h"

namespace {

constexpr size_t FileSize = 100u * 1024 * 1024;

// Made once per run and removed at exit.
struct BenchFile
{
    TempDir dir{"kvn-filestream-bench"};
    std::vector<char> bytes = std::vector<char>(FileSize);

    BenchFile()
    {
        std::mt19937 random(42);
        for (char& c : bytes)
            c = static_cast<char>(random());
        writeFile(dir.path() / "asset.bin", std::string_view(bytes.data(), bytes.size()));
        g_resources.init("resources_bench");
        g_resources.addSearchPath(dir.path().string());
    }

    ~BenchFile()
    {
        g_resources.terminate();
    }
};

BenchFile& benchFile()
{
    static BenchFile file;
    return file;
}

// Four sums: one would chain every value's add to the last (a cycle a
// value), a cost of the loop and not of the reads; memcpy adds nothing.
template<typename T, T (FileStream::*Get)()>
uint64_t sumValues(FileStream& stream)
{
    static_assert(FileSize % (4 * sizeof(T)) == 0);
    uint64_t sums[4] = {};
    for (size_t i = 0; i < FileSize / sizeof(T); i += 4) {
        sums[0] += (stream.*Get)();
        sums[1] += (stream.*Get)();
        sums[2] += (stream.*Get)();
        sums[3] += (stream.*Get)();
    }
    return sums[0] + sums[1] + sums[2] + sums[3];
}

// The same reads into one sum, for the cost of that chain.
uint64_t sumU8sIntoOne(FileStream& stream)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < FileSize; ++i)
        sum += stream.getU8();
    return sum;
}

// Bulk reads of 4 KiB blocks, as an image or map loader does: the sum of
// one value a block keeps the reads alive.
template<typename T, void (FileStream::*GetMany)(T*, uint32_t)>
uint64_t sumBlocks(FileStream& stream)
{
    T block[4096 / sizeof(T)];
    constexpr size_t count = std::size(block);
    uint64_t sum = 0;
    for (size_t i = 0; i < FileSize / sizeof(block); ++i) {
        (stream.*GetMany)(block, static_cast<uint32_t>(count));
        sum += block[i % count];
    }
    return sum;
}

// The reference of every benchmark here: a memcpy of the file's bytes.
class MemcpyReference
{
public:
    void operator()()
    {
        std::memcpy(m_target.data(), m_source.data(), FileSize);
        benchmark::DoNotOptimize(m_target.data());
        benchmark::ClobberMemory();
    }

private:
    const std::vector<char>& m_source = benchFile().bytes;
    std::vector<char> m_target = std::vector<char>(FileSize);
};

void report(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileSize));
}

// Open included: each round opens and caches the file, then sums it.
template<uint64_t (*Sum)(FileStream&)>
void readOpened(benchmark::State& state)
{
    MemcpyReference memcpyOnce;
    pairedrounds::run(state, memcpyOnce, [] {
        FileStreamPtr stream = g_resources.openFile("/asset.bin");
        stream->cache();
        benchmark::DoNotOptimize(Sum(*stream));
    }, "x_memcpy");
    report(state);
}

// The reads of a stream cached once.
template<uint64_t (*Sum)(FileStream&)>
void readCached(benchmark::State& state)
{
    MemcpyReference memcpyOnce;
    FileStreamPtr stream = g_resources.openFile("/asset.bin");
    stream->cache();
    pairedrounds::run(state, memcpyOnce, [&stream] {
        stream->seek(0);
        benchmark::DoNotOptimize(Sum(*stream));
    }, "x_memcpy");
    report(state);
}

uint64_t cacheOnly(FileStream& stream)
{
    return stream.size();
}

void BM_FileStreamU8(benchmark::State& state) { readOpened<sumValues<uint8_t, &FileStream::getU8>>(state); }
void BM_FileStreamU16(benchmark::State& state) { readOpened<sumValues<uint16_t, &FileStream::getU16>>(state); }
void BM_FileStreamU32(benchmark::State& state) { readOpened<sumValues<uint32_t, &FileStream::getU32>>(state); }
void BM_CachedFileStreamU8(benchmark::State& state) { readCached<sumValues<uint8_t, &FileStream::getU8>>(state); }
void BM_CachedFileStreamU16(benchmark::State& state) { readCached<sumValues<uint16_t, &FileStream::getU16>>(state); }
void BM_CachedFileStreamU32(benchmark::State& state) { readCached<sumValues<uint32_t, &FileStream::getU32>>(state); }
void BM_CachedFileStreamU8IntoOneSum(benchmark::State& state) { readCached<sumU8sIntoOne>(state); }

void BM_FileStreamU8Bulk(benchmark::State& state) { readOpened<sumBlocks<uint8_t, &FileStream::getU8s>>(state); }
void BM_FileStreamU16Bulk(benchmark::State& state) { readOpened<sumBlocks<uint16_t, &FileStream::getU16s>>(state); }
void BM_FileStreamU32Bulk(benchmark::State& state) { readOpened<sumBlocks<uint32_t, &FileStream::getU32s>>(state); }
void BM_CachedFileStreamU8Bulk(benchmark::State& state) { readCached<sumBlocks<uint8_t, &FileStream::getU8s>>(state); }
void BM_CachedFileStreamU16Bulk(benchmark::State& state) { readCached<sumBlocks<uint16_t, &FileStream::getU16s>>(state); }
void BM_CachedFileStreamU32Bulk(benchmark::State& state) { readCached<sumBlocks<uint32_t, &FileStream::getU32s>>(state); }

void BM_FileStreamCacheOnly(benchmark::State& state) { readOpened<cacheOnly>(state); }

} // namespace

BENCHMARK(BM_FileStreamU8)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileStreamU16)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileStreamU32)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CachedFileStreamU8)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CachedFileStreamU16)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CachedFileStreamU32)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CachedFileStreamU8IntoOneSum)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileStreamU8Bulk)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileStreamU16Bulk)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileStreamU32Bulk)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CachedFileStreamU8Bulk)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CachedFileStreamU16Bulk)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CachedFileStreamU32Bulk)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileStreamCacheOnly)->UseManualTime()->Unit(benchmark::kMillisecond);
