/*
 * Runs decodeAPNG over PNG data and compares its result code, sizes, pixels and error text with
 * what is expected. The input is either written by libpng, whose own decoding then serves as the
 * reference, or put together chunk by chunk with PngWriter, which can also build files libpng
 * would not write. Three outcomes are told apart: ApngDecoded, also given for data that is cut
 * short or damaged, ApngNotPng for data without a proper start, and ApngRefused with a reason in
 * ApngData::error. The last two are also tried through Image::loadPNG, to check what reaches the
 * log.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/apng.h"
#include "graphics/image.h"
#include "common/logcapture.h"
#include "pngfixtures.h"

using namespace pngfixtures;

namespace {

// Turns a braced list into a vector inside parentheses, so its commas don't split the arguments of
// a test macro.
std::vector<uint8_t> rgba(std::initializer_list<uint8_t> bytes) { return bytes; }

class EveryKind : public ::testing::TestWithParam<PngKind>
{};

TEST_P(EveryKind, DecodesToTheReferencePixels)
{
    const std::string png = writeWithLibpng(GetParam());
    const auto reference = decodeWithLibpng(png);
    // Stops the test here if libpng refuses the file, because the optional is dereferenced below.
    ASSERT_TRUE(reference);

    ApngData data;
    ASSERT_EQ(decodeAPNG(png, data), ApngDecoded);
    EXPECT_EQ(data.width, reference->width);
    EXPECT_EQ(data.height, reference->height);
    // A still image counts as one frame, although no animation frame has been read.
    EXPECT_EQ(data.frameCount, 1u);
    EXPECT_EQ(data.framesRead, 0u);
    EXPECT_EQ(data.pixels, reference->rgba);
}

// GoogleTest needs unique suffixes made of letters, digits and underscores. name() leaves out size
// and seed, so the kinds must differ in colour type, depth, interlacing or transparency, as those
// from allKinds() do.
INSTANTIATE_TEST_SUITE_P(Png, EveryKind, ::testing::ValuesIn(allKinds()),
                         [](const auto& info) { return name(info.param); });

// The small sizes leave Adam7 passes empty: a 1x1 image has pixels in the first pass only, and a
// 3x2 one has none in the passes that start at column 4, row 4 or row 2. A decoder that expects
// filter bytes for an empty pass would lose its place in the data.
TEST(PngDecoder, WideInterlacedImagesMatchTheReference)
{
    // Wider and taller than one Adam7 block, with sides that leave passes ragged.
    for (const PngKind kind : {PngKind{67, 45, 6, 8, true, false, 7}, PngKind{3, 2, 2, 16, true, true, 8},
                               PngKind{1, 1, 3, 1, true, false, 9}, PngKind{9, 17, 0, 2, true, true, 10}}) {
        const std::string png = writeWithLibpng(kind);
        ApngData data;
        ASSERT_EQ(decodeAPNG(png, data), ApngDecoded) << name(kind);
        EXPECT_EQ(data.pixels, decodeWithLibpng(png)->rgba) << name(kind);
    }
}

// A one-row image described by its raw chunk contents. There is no width, since the test derives
// it from the expected pixels.
struct SmallCase
{
    const char* name;
    int colorType;
    int depth;
    // Packed samples as PNG stores them, without the filter byte that the test puts in front.
    std::vector<uint8_t> row;
    std::vector<uint8_t> palette;
    // The tRNS contents as they stand: two bytes per channel of the key colour, or one alpha per
    // palette entry.
    std::vector<uint8_t> transparency;
    std::vector<uint8_t> expected;
};

TEST(PngDecoder, ConvertsSamplesAndTransparencyKeys)
{
    // Low depths scale to the full range: the 2-bit sample 1 becomes 1 * 255 / 3 = 85, and the
    // 4-bit sample 3 becomes 3 * 255 / 15 = 51. 16-bit samples keep their high byte, so 0x7FFF
    // becomes 0x7F. The palette row 0x1B is 00 01 10 11 in bits, which picks entries 0 to 3 in
    // turn; entries past the end of the alpha list are opaque.
    const std::vector<SmallCase> cases = {
        {"grey 1-bit white", 0, 1, {0x80}, {}, {}, rgba({255, 255, 255, 255})},
        {"grey 1-bit keyed", 0, 1, {0x80}, {}, {0, 1}, rgba({255, 255, 255, 0})},
        {"grey 2-bit", 0, 2, {0x40}, {}, {}, rgba({85, 85, 85, 255})},
        {"grey 4-bit", 0, 4, {0x30}, {}, {}, rgba({51, 51, 51, 255})},
        // 16-bit keys compare the whole sample, not its high byte.
        {"grey 16-bit near key", 0, 16, {0x12, 0x35}, {}, {0x12, 0x34}, rgba({0x12, 0x12, 0x12, 255})},
        {"grey 16-bit key", 0, 16, {0x12, 0x34}, {}, {0x12, 0x34}, rgba({0x12, 0x12, 0x12, 0})},
        {"rgb keyed", 2, 8, {1, 2, 3}, {}, {0, 1, 0, 2, 0, 3}, rgba({1, 2, 3, 0})},
        {"grey alpha 16-bit", 4, 16, {0xAB, 0x01, 0x7F, 0xFF}, {}, {}, rgba({0xAB, 0xAB, 0xAB, 0x7F})},
        {"palette 2-bit with two alphas", 3, 2, {0x1B}, {10, 11, 12, 20, 21, 22, 30, 31, 32, 40, 41, 42}, {0, 128},
         rgba({10, 11, 12, 0, 20, 21, 22, 128, 30, 31, 32, 255, 40, 41, 42, 255})},
    };
    for (const SmallCase& c : cases) {
        // Four bytes a pixel: the palette case expects 16 bytes and so is 4 pixels wide.
        const uint32_t width = static_cast<uint32_t>(c.expected.size() / 4);
        PngWriter writer(width, 1, c.colorType, c.depth);
        if (!c.palette.empty())
            writer.palette(c.palette);
        if (!c.transparency.empty())
            writer.transparency(c.transparency);
        // Filter type 0, so the row bytes that follow are taken as they are.
        std::string rows(1, '\0');
        rows.append(c.row.begin(), c.row.end());
        const std::string png = writer.rawImageData(rows).end();
        ApngData data;
        ASSERT_EQ(decodeAPNG(png, data), ApngDecoded) << c.name;
        EXPECT_EQ(data.pixels, c.expected) << c.name;
    }
}

// An empty IEND takes 12 bytes: length, type and CRC of 4 bytes each. Dropping 12 therefore leaves
// IDAT whole, and dropping 8 keeps just IEND's length. Even with all the image data present, the
// pixels stay clear until IEND is reached.
TEST(PngDecoder, DataCutShortLeavesAFullyTransparentImageOfItsSize)
{
    const std::string png = PngWriter(3, 2).imageData(3, 2, solid(3, 2, 9, 8, 7, 255)).end();
    const std::vector<uint8_t> clear(3 * 2 * 4, 0);
    // Cut inside IDAT, after IDAT, and before IEND's type.
    for (const size_t keep : {png.size() - 30, png.size() - 12, png.size() - 8}) {
        ApngData data;
        ASSERT_EQ(decodeAPNG(png.substr(0, keep), data), ApngDecoded) << keep;
        EXPECT_EQ(data.width, 3u);
        EXPECT_EQ(data.pixels, clear) << keep;
    }
    ApngData whole;
    ASSERT_EQ(decodeAPNG(png, whole), ApngDecoded);
    EXPECT_EQ(whole.pixels, solid(3, 2, 9, 8, 7, 255));
}

// Both streams fail as a whole, so no partial picture may show. The short one holds 30 of the 68
// bytes needed: a full row of 17 and 13 bytes of the next, yet the first row is expected to be
// clear too.
TEST(PngDecoder, DamagedOrMissingDataCountsAsDataCutShort)
{
    const std::vector<uint8_t> clear(4 * 4 * 4, 0);
    std::string rows;
    for (int y = 0; y < 4; ++y)
    {
        rows.push_back('\0');
        rows.append(16, '\x40');
    }
    // The zlib header takes two bytes, so byte 2 starts the first deflate block and carries its
    // type bits.
    std::string damaged = deflate(rows);
    damaged[2] = static_cast<char>(0xFF); // an illegal block type
    const std::string shortData = deflate(rows.substr(0, 30));
    for (const std::string& idat : {damaged, shortData}) {
        ApngData data;
        ASSERT_EQ(decodeAPNG(PngWriter(4, 4).chunk("IDAT", idat).end(), data), ApngDecoded);
        EXPECT_EQ(data.pixels, clear);
    }
}

// The bad chunk stands between IDAT and IEND, so reading stops before IEND and the result is that
// of a file cut short. The second decoding reuses the same ApngData, which must then hold the new
// pixels in place of the cleared ones.
TEST(PngDecoder, ChunkTypeWithANonLetterEndsReading)
{
    const std::string png =
        PngWriter(2, 1).imageData(2, 1, solid(2, 1, 1, 2, 3, 4)).chunk("ab1c", "xyz").end();
    ApngData data;
    ASSERT_EQ(decodeAPNG(png, data), ApngDecoded);
    EXPECT_EQ(data.pixels, std::vector<uint8_t>(8, 0));
    // Letters only: skipped, whatever the case.
    const std::string skipped =
        PngWriter(2, 1).chunk("zzZz", "xyz").imageData(2, 1, solid(2, 1, 1, 2, 3, 4)).end();
    ASSERT_EQ(decodeAPNG(skipped, data), ApngDecoded);
    EXPECT_EQ(data.pixels, solid(2, 1, 1, 2, 3, 4));
}

// The first IDAT already holds a complete zlib stream, so the second one only adds bytes after its
// end.
TEST(PngDecoder, CompressedDataBeyondWhatTheImageNeedsIsIgnored)
{
    const std::string png = PngWriter(2, 2)
                                .imageData(2, 2, solid(2, 2, 5, 6, 7, 8))
                                .chunk("IDAT", std::string(100000, '\x77'))
                                .end();
    ApngData data;
    ASSERT_EQ(decodeAPNG(png, data), ApngDecoded);
    EXPECT_EQ(data.pixels, solid(2, 2, 5, 6, 7, 8));
}

// After the 8-byte signature come the header's length at offsets 8 to 11 and its type at 12 to 15.
// Offset 11 is thus the low byte of the length, raised from 13 to 14, and a cut at 20 falls inside
// the header's data.
TEST(PngDecoder, DataThatIsNoPngIsRefusedWithoutAMessage)
{
    const std::string valid = PngWriter(1, 1).imageData(1, 1, solid(1, 1, 1, 1, 1, 1)).end();
    std::string notHeader = valid;
    notHeader.replace(12, 4, "IHDX");
    std::string longHeader = valid;
    longHeader[11] = 14;
    LogCapture log;
    for (const std::string& data : {std::string(), valid.substr(0, 8), std::string("GIF89a........................"),
                                    notHeader, longHeader, valid.substr(0, 20)}) {
        ApngData result;
        EXPECT_EQ(decodeAPNG(data, result), ApngNotPng) << data.size();
        EXPECT_FALSE(Image::loadPNG(data, "x.png"));
    }
    EXPECT_THAT(log.lines(), ::testing::IsEmpty());
}

struct RefusedCase
{
    const char* name;
    std::string png;
    // A part of the message, not all of it.
    const char* reason;
};

// Most of these files hold no image data, so the refusal has to come from the header or a control
// chunk alone. The 100 frames of 4096x4096 would take 100 * 4096 * 4096 * 4 bytes, about 6.7 GB.
// Without an animation control one frame counts as declared, so the second frame control is the
// one refused.
TEST(PngDecoder, RefusesIllegalOrOversizedImagesNamingTheFile)
{
    auto header = [](uint32_t width, uint32_t height, int colorType, int depth) {
        return PngWriter(width, height, colorType, depth).end();
    };
    const std::vector<RefusedCase> cases = {
        {"rgb of 4 bits", header(1, 1, 2, 4), "bit depth 4 is illegal for colour type 2"},
        {"palette of 16 bits", header(1, 1, 3, 16), "bit depth 16 is illegal for colour type 3"},
        {"colour type 5", header(1, 1, 5, 8), "bit depth 8 is illegal for colour type 5"},
        {"zero width", header(0, 5, 6, 8), "an image of 0x5 pixels holds no pixels"},
        {"too wide", header(16385, 1, 6, 8), "an image of 16385x1 pixels is larger than the 16384 pixels allowed on a side"},
        {"overflowing", header(0xFFFFFFFF, 0xFFFFFFFF, 6, 8), "larger than the 16384 pixels allowed"},
        {"frames beyond memory", PngWriter(4096, 4096).animation(100, 0).end(),
         "100 animation frames of 4096x4096 pixels need more memory than allowed"},
        {"more frames than declared",
         PngWriter(1, 1).animation(1, 0).frameControl(1, 1, 0, 0, 1, 1, 0, 0).imageData(1, 1, solid(1, 1, 1, 1, 1, 1))
             .frameControl(1, 1, 0, 0, 1, 1, 0, 0).end(),
         "more animation frames than the 1 declared"},
        {"frame without animation control",
         PngWriter(1, 1).frameControl(1, 1, 0, 0, 1, 1, 0, 0).imageData(1, 1, solid(1, 1, 1, 1, 1, 1))
             .frameControl(1, 1, 0, 0, 1, 1, 0, 0).end(),
         "more animation frames than the 1 declared"},
        {"late animation control",
         PngWriter(1, 1).animation(2, 0).frameControl(1, 1, 0, 0, 1, 1, 0, 0).animation(9, 0).end(),
         "animation control after the first frame"},
        {"huge frame", PngWriter(2, 2).animation(2, 0).frameControl(20000, 1, 0, 0, 1, 1, 0, 0).end(),
         "an animation frame of 20000x1 pixels is larger than the 16384 pixels allowed on a side"},
    };
    for (const RefusedCase& c : cases) {
        ApngData data;
        EXPECT_EQ(decodeAPNG(c.png, data), ApngRefused) << c.name;
        EXPECT_THAT(data.error, ::testing::HasSubstr(c.reason)) << c.name;
        EXPECT_TRUE(data.pixels.empty()) << c.name;
        // Created after the direct decodeAPNG call, so the single line expected below is the one
        // from loadPNG.
        LogCapture log;
        EXPECT_FALSE(Image::loadPNG(c.png, "/images/bad.png")) << c.name;
        ASSERT_EQ(log.lines().size(), 1u) << c.name;
        EXPECT_THAT(log.lines()[0], ::testing::StartsWith("ERROR: Unable to load image '/images/bad.png': ")) << c.name;
    }
}

// Pairs with the refused width of 16385 to pin the limit from both sides. The file has no IDAT,
// and still the pixel buffer must have its full size of 65536 bytes.
TEST(PngDecoder, TheLargestSideIsAccepted)
{
    const std::string png = PngWriter(16384, 1).end();
    ApngData data;
    ASSERT_EQ(decodeAPNG(png, data), ApngDecoded);
    EXPECT_EQ(data.pixels.size(), 16384u * 4);
}

TEST(PngDecoder, ReadsFromAStream)
{
    std::istringstream in(PngWriter(1, 1).imageData(1, 1, solid(1, 1, 4, 3, 2, 1)).end());
    ApngData data;
    ASSERT_EQ(decodeAPNG(in, data), ApngDecoded);
    EXPECT_EQ(data.pixels, rgba({4, 3, 2, 1}));
}

} // namespace
