// Reading a 100 MB asset through a cached FileStream, value by value (open
// included, or the reads of a stream cached once) and in bulk, against a
// plain memcpy of the same bytes.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/files.h"
#include "common/tempdir.h"
#include "resources/resourcemanager.h"

namespace {

namespace fs = std::filesystem;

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

template<typename T, T (FileStream::*Get)()>
uint64_t sumValues(FileStream& stream)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < FileSize / sizeof(T); ++i)
        sum += (stream.*Get)();
    return sum;
}

// Open included: each round opens and caches the file, then sums it.
template<uint64_t (*Sum)(FileStream&)>
void readOpened(benchmark::State& state)
{
    benchFile();
    for (auto _ : state) {
        FileStreamPtr stream = g_resources.openFile("/asset.bin");
        stream->cache();
        benchmark::DoNotOptimize(Sum(*stream));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileSize));
}

// The reads of a stream cached once.
template<uint64_t (*Sum)(FileStream&)>
void readCached(benchmark::State& state)
{
    benchFile();
    FileStreamPtr stream = g_resources.openFile("/asset.bin");
    stream->cache();
    for (auto _ : state) {
        stream->seek(0);
        benchmark::DoNotOptimize(Sum(*stream));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileSize));
}

void BM_FileStreamU8(benchmark::State& state) { readOpened<sumValues<uint8_t, &FileStream::getU8>>(state); }
void BM_FileStreamU16(benchmark::State& state) { readOpened<sumValues<uint16_t, &FileStream::getU16>>(state); }
void BM_FileStreamU32(benchmark::State& state) { readOpened<sumValues<uint32_t, &FileStream::getU32>>(state); }

void BM_CachedFileStreamU8(benchmark::State& state) { readCached<sumValues<uint8_t, &FileStream::getU8>>(state); }
void BM_CachedFileStreamU16(benchmark::State& state) { readCached<sumValues<uint16_t, &FileStream::getU16>>(state); }
void BM_CachedFileStreamU32(benchmark::State& state) { readCached<sumValues<uint32_t, &FileStream::getU32>>(state); }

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

void BM_FileStreamU8Bulk(benchmark::State& state) { readOpened<sumBlocks<uint8_t, &FileStream::getU8s>>(state); }
void BM_FileStreamU16Bulk(benchmark::State& state) { readOpened<sumBlocks<uint16_t, &FileStream::getU16s>>(state); }
void BM_FileStreamU32Bulk(benchmark::State& state) { readOpened<sumBlocks<uint32_t, &FileStream::getU32s>>(state); }
void BM_CachedFileStreamU8Bulk(benchmark::State& state) { readCached<sumBlocks<uint8_t, &FileStream::getU8s>>(state); }
void BM_CachedFileStreamU16Bulk(benchmark::State& state) { readCached<sumBlocks<uint16_t, &FileStream::getU16s>>(state); }
void BM_CachedFileStreamU32Bulk(benchmark::State& state) { readCached<sumBlocks<uint32_t, &FileStream::getU32s>>(state); }

void BM_FileStreamCacheOnly(benchmark::State& state)
{
    benchFile();
    for (auto _ : state) {
        FileStreamPtr stream = g_resources.openFile("/asset.bin");
        stream->cache();
        benchmark::DoNotOptimize(stream->size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileSize));
}

void BM_Memcpy(benchmark::State& state)
{
    const auto& source = benchFile().bytes;
    std::vector<char> target(FileSize);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), FileSize);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileSize));
}

} // namespace

BENCHMARK(BM_FileStreamU8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileStreamU16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileStreamU32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CachedFileStreamU8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CachedFileStreamU16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CachedFileStreamU32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileStreamU8Bulk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileStreamU16Bulk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileStreamU32Bulk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CachedFileStreamU8Bulk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CachedFileStreamU16Bulk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CachedFileStreamU32Bulk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileStreamCacheOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
