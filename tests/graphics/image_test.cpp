#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <zlib.h>

#include "graphics/image.h"
#include "stdext/exception.h"

namespace {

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
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = readU32(png, at);
        const std::string typeAndData = png.substr(at + 4, 4 + length);
        const auto crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(typeAndData.data()), static_cast<uInt>(typeAndData.size())));
        EXPECT_EQ(readU32(png, at + 8 + length), crc) << typeAndData.substr(0, 4);
        chunks.push_back({typeAndData.substr(0, 4), typeAndData.substr(4)});
        at += 12 + length;
    }
    return chunks;
}

std::vector<uint8_t> pixels(std::initializer_list<uint8_t> bytes) { return bytes; }

TEST(Image, FlipsRowsAndSetsEveryAlphaByte)
{
    // 1 x 3 pixels, rows top to bottom.
    Image image(Size(1, 3), 4, pixels({1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3}));
    image.flipVertically();
    EXPECT_EQ(image.getPixels(), pixels({3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1}));
    image.setAlpha(255);
    EXPECT_EQ(image.getPixels(), pixels({3, 3, 3, 255, 2, 2, 2, 255, 1, 1, 1, 255}));
}

TEST(Image, EncodesAnRgbaPngWhoseRowsInflateBack)
{
    const std::vector<uint8_t> rgba = pixels({255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 9, 9, 9, 9, 7, 7, 7, 7, 1, 2, 3, 4});
    const std::vector<Chunk> chunks = readChunks(Image::encodePNG(Size(3, 2), 4, rgba));
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(readU32(chunks[0].data, 0), 3u);
    EXPECT_EQ(readU32(chunks[0].data, 4), 2u);
    EXPECT_EQ(chunks[0].data.substr(8), std::string("\x08\x06\x00\x00\x00", 5));
    EXPECT_EQ(chunks[1].type, "IDAT");
    EXPECT_EQ(chunks[2].type, "IEND");

    std::string raw(2 * (1 + 12), '\0');
    uLongf rawSize = raw.size();
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize,
                         reinterpret_cast<const Bytef*>(chunks[1].data.data()), chunks[1].data.size()),
              Z_OK);
    ASSERT_EQ(rawSize, raw.size());
    // Filter byte 0, then the row as given.
    EXPECT_EQ(raw[0], '\0');
    EXPECT_EQ(raw.substr(1, 12), std::string(rgba.begin(), rgba.begin() + 12));
    EXPECT_EQ(raw[13], '\0');
    EXPECT_EQ(raw.substr(14), std::string(rgba.begin() + 12, rgba.end()));
}

TEST(Image, RefusesWhatPngCannotHold)
{
    EXPECT_THROW(Image::encodePNG(Size(0, 5), 4, {}), stdext::exception);
    EXPECT_THROW(Image::encodePNG(Size(2, 2), 2, std::vector<uint8_t>(8)), stdext::exception);
    EXPECT_THROW(Image::encodePNG(Size(2, 2), 4, std::vector<uint8_t>(15)), stdext::exception);
}

}
