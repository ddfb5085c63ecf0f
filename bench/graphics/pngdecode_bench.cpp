// Decoding a set of generated PNGs (every common kind, one interlaced)
// with our reader, against libpng decoding the same files to the same
// RGBA pixels in the same run.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "graphics/apng.h"
#include "pngfixtures.h"

namespace {

using namespace pngfixtures;

// A picture with smooth areas and some noise, as sprites and screenshots have.
std::vector<uint8_t> picture(uint32_t width, uint32_t height, int channels, int depth, uint32_t seed)
{
    // A fixed seed gives the same pixels in every run, so results can be compared between runs.
    std::mt19937 random(seed);
    const int bytes = depth / 8;
    std::vector<uint8_t> rows;
    rows.reserve(size_t(width) * height * channels * bytes);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                // A slow ramp plus noise of 0 to 7, wrapped to a byte. In channel 0 at x = 40, y =
                // 20 the ramp is (40 + 60) / 4 = 25, so the value lies between 25 and 32.
                const uint32_t value = ((x * (c + 1) + y * 3) / 4 + (random() % 8)) & 0xFF;
                rows.push_back(static_cast<uint8_t>(value));
                // PNG stores 16-bit samples high byte first, so the smooth value is the high byte
                // and the low byte is pure noise.
                if (bytes == 2)
                    rows.push_back(static_cast<uint8_t>(random()));
            }
        }
    }
    return rows;
}

const std::vector<std::string>& files()
{
    // Built on the first call and kept, so both benchmarks decode the very same files.
    static const std::vector<std::string> set = [] {
        std::vector<std::string> out;
        // The arguments are width, height, PNG colour type, bit depth, interlacing and the rows;
        // the channel count given to picture must match the colour type, 4 for type 6 (RGBA).
        out.push_back(writeRowsWithLibpng(512, 512, 6, 8, false, picture(512, 512, 4, 8, 1)));
        out.push_back(writeRowsWithLibpng(512, 512, 2, 8, false, picture(512, 512, 3, 8, 2)));
        out.push_back(writeRowsWithLibpng(256, 256, 6, 16, false, picture(256, 256, 4, 16, 3)));
        out.push_back(writeRowsWithLibpng(256, 256, 0, 8, false, picture(256, 256, 1, 8, 4)));
        std::vector<uint8_t> palette;
        for (int i = 0; i < 256 * 3; ++i)
            palette.push_back(static_cast<uint8_t>(i * 7));
        // The one-channel picture serves as palette indices. Any byte is a valid index because the
        // palette has all 256 entries. The last list gives the first entries their alpha.
        out.push_back(writeRowsWithLibpng(512, 256, 3, 8, false, picture(512, 256, 1, 8, 5), palette, {0, 64, 128}));
        out.push_back(writeRowsWithLibpng(384, 384, 6, 8, true, picture(384, 384, 4, 8, 6)));
        return out;
    }();
    return set;
}

size_t totalBytes()
{
    // Adds up the compressed files, so the reported rate is PNG bytes read a second, not pixels
    // produced.
    size_t total = 0;
    for (const std::string& file : files())
        total += file.size();
    return total;
}

void BM_DecodeSetOurs(benchmark::State& state)
{
    files(); // generated before the clock runs
    for (auto _ : state) {
        for (const std::string& file : files()) {
            ApngData data;
            decodeAPNG(file, data);
            benchmark::DoNotOptimize(data.pixels.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(totalBytes()));
}
BENCHMARK(BM_DecodeSetOurs)->Unit(benchmark::kMillisecond);

void BM_DecodeSetLibpng(benchmark::State& state)
{
    // Fills the set here too, as this benchmark may be run alone.
    files();
    for (auto _ : state) {
        for (const std::string& file : files()) {
            auto decoded = decodeWithLibpng(file);
            benchmark::DoNotOptimize(decoded->rgba.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(totalBytes()));
}
BENCHMARK(BM_DecodeSetLibpng)->Unit(benchmark::kMillisecond);

} // namespace
