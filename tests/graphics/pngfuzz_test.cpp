// Mutation fuzzing of the PNG / APNG reader: any input must decode or be
// refused, never crash, hang or read out of bounds. Runs a few seconds by
// default; KVN_FUZZ_SECONDS sets the time and KVN_FUZZ_SEED replays a run
// (scripts/test --sanitize runs it longer under the sanitizers).

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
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
    for (PngKind kind : allKinds()) {
        kind.width = 6;
        kind.height = 5;
        corpus.push_back(writeWithLibpng(kind));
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
const std::vector<std::string> Tokens = {"IDAT", "fdAT", "fcTL", "acTL", "IEND", "PLTE", "tRNS", "IHDR",
                                           std::string("\0\0\0\0", 4), std::string("\xff\xff\xff\xff", 4),
                                           std::string("\0\0\0\x1a", 4), std::string("\0\0\x40\0", 4)};

// Past the signature and IHDR's length and type, so that most inputs get
// beyond the header: a changed byte, or the data cut there.
void mutateBody(fuzzing::Mutator& mutator, std::string& data)
{
    if (data.size() <= 16)
        return;
    const size_t at = 16 + mutator.below(data.size() - 16);
    if (mutator.below(3) == 0)
        data.resize(at);
    else
        data[at] = static_cast<char>(mutator.below(256));
}

// Decodes with small limits (every run stays quick; the limits' logic is
// the same) and checks that a decoded store holds whole frames.
bool exercise(const std::string& input)
{
    ApngData data;
    if (decodeAPNG(input, data, ApngLimits{64, 1 << 20}) != ApngDecoded) {
        if (!data.pixels.empty())
            throw std::runtime_error("a refused image kept pixels");
        return false;
    }
    const size_t frames = data.pixels.size() / data.frameBytes();
    // The store grows as frames arrive: at most one frame past the declared ones.
    if (data.pixels.size() % data.frameBytes() != 0 || frames == 0 || frames > size_t(data.frameCount) + 1)
        throw std::runtime_error("the frame store holds no whole number of frames");
    if (data.framesRead > data.frameCount || data.delays.size() > data.frameCount)
        throw std::runtime_error("more frames or delays than declared");
    return true;
}

} // namespace

TEST(PngFuzzTest, ReaderSurvivesMutatedFiles)
{
    const uint64_t seed = fuzzing::seed();
    SCOPED_TRACE(fmt::format("KVN_FUZZ_SEED={}", seed));
    fuzzing::Mutator mutator(seed, Tokens, mutateBody);
    const fuzzing::Outcome outcome = fuzzing::run(seeds(), mutator, exercise);
    RecordProperty("runs", static_cast<int>(outcome.runs));
    EXPECT_GT(outcome.accepted, 0u);
    EXPECT_LT(outcome.accepted, outcome.runs);
}
