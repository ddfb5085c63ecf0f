// Writing a 512 x 512 screenshot-like RGBA picture as PNG, against libpng
// writing the same pixels with adaptive filters at the same level 9.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <vector>

#include "graphics/apng.h"
#include "pngfixtures.h"

namespace {

// Both encoders get the same cached pixels and write to memory, so no disk time is measured. Each
// reports the size of its last file as file_bytes, so that speed can be weighed against
// compression.
constexpr int Side = 512;

const std::vector<uint8_t>& screenshot()
{
    static const std::vector<uint8_t> pixels = [] {
        std::mt19937 random(11);
        std::vector<uint8_t> rgba;
        rgba.reserve(size_t(Side) * Side * 4);
        for (int y = 0; y < Side; ++y) {
            for (int x = 0; x < Side; ++x) {
                // Flat panels with some noisy sprites, as a game screen has.
                const bool sprite = (x / 32 + y / 32) % 5 == 0;
                // One shade for each 64-pixel panel: x = 130, y = 70 gives 2 * 30 + 1 * 10 = 70.
                // The last panels pass 255 and wrap, 280 becoming 24. Sprite cells replace red and
                // green with noise but keep this blue.
                const auto base = static_cast<uint8_t>((x / 64) * 30 + (y / 64) * 10);
                rgba.insert(rgba.end(), {static_cast<uint8_t>(sprite ? random() : base),
                                         static_cast<uint8_t>(sprite ? random() : base / 2), base, 255});
            }
        }
        return rgba;
    }();
    return pixels;
}

void BM_EncodeOurs(benchmark::State& state)
{
    const std::vector<uint8_t>& pixels = screenshot();
    size_t bytes = 0;
    for (auto _ : state) {
        // A fresh stream each time, so that the size read below is that of one file.
        std::ostringstream out;
        encodePNG(out, Side, Side, 4, pixels.data());
        bytes = out.str().size();
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeOurs)->Unit(benchmark::kMillisecond);

void BM_EncodeLibpng(benchmark::State& state)
{
    const std::vector<uint8_t>& pixels = screenshot();
    size_t bytes = 0;
    for (auto _ : state)
        bytes = pngfixtures::writeRowsWithLibpng(Side, Side, 6, 8, false, pixels, {}, {}, 9).size();
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeLibpng)->Unit(benchmark::kMillisecond);

} // namespace
