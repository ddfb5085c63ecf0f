/*
 * Checks what encodePNG writes, both as a file structure and as pixels. The output is split into
 * chunks with their CRCs verified, and the joined IDAT data is then examined as one zlib stream:
 * its header bytes, its chunk sizes and, once inflated, the filter byte of each row. Pixels are
 * compared after decoding with libpng and, in one test, with decodeAPNG as well, so that an error
 * shared by this encoder and decoder would not go unnoticed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "graphics/apng.h"
#include "pngfixtures.h"

namespace {

// Reads a big-endian number: 00 00 01 2C gives 300. The cast to an unsigned byte matters, because
// a negative char would be sign-extended and set all the higher bits. The caller makes sure that
// four bytes are there.
uint32_t readU32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

struct Chunk
{
    std::string type;
    std::string data;
};

// Splits a PNG into its chunks, checking every chunk's CRC on the way.
std::vector<Chunk> readChunks(const std::string& png)
{
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    std::vector<Chunk> chunks;
    // A chunk takes 12 bytes besides its data: length, type and CRC. An IHDR at 8 with 13 bytes of
    // data is followed by the next chunk at 8 + 12 + 13 = 33.
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = readU32(png, at);
        // Type and data are cut out together because the CRC covers both, but not the length.
        const std::string typeAndData = png.substr(at + 4, 4 + length);
        const auto crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(typeAndData.data()), static_cast<uInt>(typeAndData.size())));
        EXPECT_EQ(readU32(png, at + 8 + length), crc) << typeAndData.substr(0, 4);
        chunks.push_back({typeAndData.substr(0, 4), typeAndData.substr(4)});
        at += 12 + length;
    }
    return chunks;
}

// Encodes four-channel pixels. A failure is reported with EXPECT, since ASSERT needs a function
// that returns void, and the caller then gets whatever was written.
std::string encoded(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba)
{
    std::ostringstream out;
    EXPECT_TRUE(encodePNG(out, static_cast<int>(width), static_cast<int>(height), 4, rgba.data()));
    return std::move(out).str();
}

// Joins the IDAT contents in file order. The split between chunks can fall anywhere, so only the
// joined bytes form a zlib stream.
std::string imageData(const std::vector<Chunk>& chunks)
{
    std::string data;
    for (const Chunk& chunk : chunks) {
        if (chunk.type == "IDAT")
            data += chunk.data;
    }
    return data;
}

// Each channel grows by a fixed step along x and y, so a filter that subtracts a neighbour leaves
// nearly constant bytes. At 64x48 the largest values are 189, 235 and 110, so nothing wraps
// around.
std::vector<uint8_t> gradient(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> rgba;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x)
            rgba.insert(rgba.end(), {static_cast<uint8_t>(x * 3), static_cast<uint8_t>(y * 5),
                                     static_cast<uint8_t>(x + y), 255});
    }
    return rgba;
}

TEST(PngEncoder, WritesIhdrIdatIendThatDecodeToTheSamePixels)
{
    // The third pixel has colour but zero alpha, and its colour must survive.
    const std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 9, 9, 9, 9, 7, 7, 7, 7, 1, 2, 3, 4};
    const std::string png = encoded(3, 2, rgba);
    const std::vector<Chunk> chunks = readChunks(png);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(readU32(chunks[0].data, 0), 3u);
    EXPECT_EQ(readU32(chunks[0].data, 4), 2u);
    // Bit depth 8 and colour type 6 (RGBA), then compression, filter and interlace method 0.
    EXPECT_EQ(chunks[0].data.substr(8), std::string("\x08\x06\x00\x00\x00", 5));
    EXPECT_EQ(chunks[1].type, "IDAT");
    EXPECT_EQ(chunks[2].type, "IEND");

    ApngData data;
    ASSERT_EQ(decodeAPNG(png, data), ApngDecoded);
    EXPECT_EQ(data.pixels, rgba);
    EXPECT_EQ(pngfixtures::decodeWithLibpng(png)->rgba, rgba);
}

TEST(PngEncoder, ASmallImageDeclaresTheSmallestWindow)
{
    const std::string stream = imageData(readChunks(encoded(2, 2, std::vector<uint8_t>(16, 7))));
    ASSERT_GE(stream.size(), 2u);
    const auto cmf = static_cast<uint8_t>(stream[0]);
    const auto flg = static_cast<uint8_t>(stream[1]);
    EXPECT_EQ(cmf, 0x08); // deflate with a 256-byte window
    // The two header bytes, read as one number, must divide by 31, so a changed first byte needs a
    // new check value in the second. For 0x08 the number starts at 2048, and adding 29 gives 2077
    // = 31 * 67.
    EXPECT_EQ((cmf * 256 + flg) % 31, 0);
    // zlib itself accepts the tightened header.
    std::string raw(2 * (1 + 8), '\0');
    uLongf rawSize = raw.size();
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize,
                         reinterpret_cast<const Bytef*>(stream.data()), stream.size()),
              Z_OK);
}

// Noise hardly compresses, so the 200 * (1 + 1200) = 240200 bytes of filtered rows need at least
// eight chunks of 32768 bytes. The fixed seed repeats the same noise on every run.
TEST(PngEncoder, LargeImagesSplitIntoIdatChunksThatTheReferenceReads)
{
    const uint32_t width = 300;
    const uint32_t height = 200;
    std::vector<uint8_t> noise(size_t(width) * height * 4);
    std::mt19937 random(3);
    for (auto& byte : noise)
        byte = static_cast<uint8_t>(random());
    const std::string png = encoded(width, height, noise);
    const std::vector<Chunk> chunks = readChunks(png);
    ASSERT_GT(chunks.size(), 4u);
    for (size_t i = 1; i + 1 < chunks.size(); ++i) {
        EXPECT_EQ(chunks[i].type, "IDAT");
        EXPECT_LE(chunks[i].data.size(), 32768u);
    }
    // The upper four bits hold the window size as a power of two less 8, so 7 stands for 2^15
    // bytes.
    EXPECT_EQ(static_cast<uint8_t>(imageData(chunks)[0]) >> 4, 7); // the whole 32 KiB window
    const auto reference = pngfixtures::decodeWithLibpng(png);
    ASSERT_TRUE(reference);
    EXPECT_EQ(reference->rgba, noise);
}

TEST(PngEncoder, SmoothPicturesKeepTheFilteredStream)
{
    const uint32_t width = 64;
    const uint32_t height = 48;
    const std::vector<uint8_t> rgba = gradient(width, height);
    const std::string png = encoded(width, height, rgba);
    const std::string stream = imageData(readChunks(png));
    std::string raw(height * (1 + width * 4), '\0');
    uLongf rawSize = raw.size();
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize,
                         reinterpret_cast<const Bytef*>(stream.data()), stream.size()),
              Z_OK);
    size_t filteredRows = 0;
    // Each row of 257 bytes starts with its filter type, and 0 means unfiltered. The comparison
    // adds 1 for a filtered row, and more than 24 of the 48 must be.
    for (uint32_t y = 0; y < height; ++y)
        filteredRows += raw[y * (1 + width * 4)] != 0;
    EXPECT_GT(filteredRows, height / 2);
    EXPECT_EQ(pngfixtures::decodeWithLibpng(png)->rgba, rgba);
}

// The pixel pointer is valid throughout, so the refusal can only come from the sizes or the
// channel count. The stream must stay empty, which means checking before the signature is written.
TEST(PngEncoder, WritesNothingForWhatItCannotHold)
{
    const std::vector<uint8_t> pixels(64, 1);
    struct Case
    {
        int width, height, channels;
    };
    for (const Case c : {Case{0, 5, 4}, Case{5, -1, 4}, Case{2, 2, 3}, Case{2, 2, 1}}) {
        std::ostringstream out;
        EXPECT_FALSE(encodePNG(out, c.width, c.height, c.channels, pixels.data()));
        EXPECT_TRUE(out.str().empty());
    }
}

} // namespace
