// Mutation fuzzing of the PNG / APNG reader: any input must decode or be
// refused, never crash, hang or read out of bounds. Runs a few seconds by
// default; KVN_FUZZ_SECONDS sets the time and KVN_FUZZ_SEED replays a run
// (scripts/test --sanitize runs it longer under the sanitizers).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "common/fuzzing.h"
#include "graphics/apng.h"
#include "pngfixtures.h"

using namespace pngfixtures;

namespace {

std::vector<std::string> seeds()
{
    std::vector<std::string> corpus;
    for (PngSpec spec : allKinds()) {
        spec.width = 6;
        spec.height = 5;
        corpus.push_back(writeWithLibpng(spec));
    }
    corpus.push_back(PngWriter(3, 3)
                         .animation(3, 2)
                         .imageData(3, 3, solid(3, 3, 9, 9, 9, 255))
                         .frameControl(2, 2, 1, 1, 1, 10, 1, 1)
                         .frameData(2, 2, solid(2, 2, 200, 0, 0, 120))
                         .frameControl(3, 1, 0, 2, 0, 0, 2, 1)
                         .frameData(3, 1, solid(3, 1, 0, 200, 0, 255))
                         .frameControl(1, 3, 2, 0, 5, 0, 0, 0)
                         .frameData(1, 3, solid(1, 3, 0, 0, 200, 60))
                         .end());
    corpus.push_back(PngWriter(2, 2, 3, 4)
                         .palette({1, 2, 3, 4, 5, 6})
                         .transparency({0, 77})
                         .rawImageData(std::string("\0\x01\0\x10", 4))
                         .end());
    return corpus;
}

// PNG structure the mutations insert: chunk types and big-endian numbers.
const std::vector<std::string> s_tokens = {"IDAT", "fdAT", "fcTL", "acTL", "IEND", "PLTE", "tRNS", "IHDR",
                                           std::string("\0\0\0\0", 4), std::string("\xff\xff\xff\xff", 4),
                                           std::string("\0\0\0\x1a", 4), std::string("\0\0\x40\0", 4)};

class Mutator
{
public:
    explicit Mutator(uint64_t seed) : m_random(seed) {}

    size_t below(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(m_random); }

    std::string mutate(std::string data, const std::vector<std::string>& corpus)
    {
        const size_t steps = 1 + below(4);
        for (size_t i = 0; i < steps; ++i) {
            // The signature and IHDR's length and type are kept often, so
            // most inputs get past the header.
            const size_t from = below(4) == 0 ? 0 : std::min<size_t>(16, data.size());
            const size_t at = from + below(data.size() - from + 1);
            switch (below(6)) {
            case 0:
                data.insert(std::min(at, data.size()), s_tokens[below(s_tokens.size())]);
                break;
            case 1:
                if (at < data.size())
                    data.erase(at, 1 + below(std::min<size_t>(32, data.size() - at)));
                break;
            case 2:
                if (at < data.size())
                    data.insert(below(data.size() + 1), data.substr(at, 1 + below(128)));
                break;
            case 3:
                if (at < data.size())
                    data[at] = static_cast<char>(below(256));
                break;
            case 4: {
                const std::string& other = corpus[below(corpus.size())];
                const size_t start = below(other.size() + 1);
                data.insert(std::min(at, data.size()), other.substr(start, below(other.size() - start + 1)));
                break;
            }
            default:
                data.resize(std::min(at, data.size()));
                break;
            }
        }
        if (data.size() > 16384)
            data.resize(16384);
        return data;
    }

private:
    std::mt19937_64 m_random;
};

std::string hex(const std::string& data)
{
    std::string out;
    for (const unsigned char c : data)
        out += fmt::format("{:02x}", c);
    return out;
}

} // namespace

TEST(PngFuzzTest, ReaderSurvivesMutatedFiles)
{
    const uint64_t seed = fuzzing::seed();
    SCOPED_TRACE(fmt::format("KVN_FUZZ_SEED={}", seed));
    // Small limits keep every run quick; the limits' own logic is the same.
    const ApngLimits limits{64, 1 << 20};
    Mutator mutator(seed);
    const std::vector<std::string> base = seeds();
    std::vector<std::string> corpus = base;
    size_t runs = 0;
    size_t decoded = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(fuzzing::seconds());
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string input = mutator.mutate(corpus[mutator.below(corpus.size())], corpus);
        ApngData data;
        const int status = decodeAPNG(input, data, limits);
        ++runs;
        if (status != APNG_DECODED) {
            ASSERT_TRUE(data.pixels.empty()) << hex(input);
            continue;
        }
        ++decoded;
        // The store holds whole frames: one, or one more than declared.
        const size_t frames = data.pixels.size() / data.frameBytes();
        ASSERT_EQ(data.pixels.size() % data.frameBytes(), 0u) << hex(input);
        ASSERT_TRUE(frames == 1 || frames == size_t(data.frameCount) + 1) << hex(input);
        ASSERT_LE(data.framesRead, data.frameCount) << hex(input);
        ASSERT_LE(data.delays.size(), data.frameCount) << hex(input);
        if (mutator.below(8) == 0) {
            if (corpus.size() < 512)
                corpus.push_back(input);
            else
                corpus[base.size() + mutator.below(corpus.size() - base.size())] = input;
        }
    }
    RecordProperty("runs", static_cast<int>(runs));
    EXPECT_GT(decoded, 0u);
    EXPECT_LT(decoded, runs);
}
