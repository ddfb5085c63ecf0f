/*
 * Checks images held as plain bytes, 3 or 4 to a pixel with rows from the top: flips, mipmaps,
 * copies between images, colour masks, QR codes and PNG files. Small inputs let the tests compare
 * complete byte arrays. ImageFilesTest starts the resource manager without a write directory or
 * search path, so a test sets what it needs, and one relies on the directory being missing at
 * first.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/tempdir.h"
#include "graphics/image.h"
#include "common/logcapture.h"
#include "pngfixtures.h"
#include "resources/resourcemanager.h"
#include "stdext/exception.h"

namespace {

using Pixels = std::vector<uint8_t>;

TEST(Image, FlipsRowsAndSetsEveryAlphaByte)
{
    // 1 x 3 pixels, rows top to bottom.
    Image image(Size(1, 3), 4, Pixels{1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3});
    // The outer two rows change places and the middle one stays. The single row further down has
    // to come out unchanged.
    image.flipVertically();
    EXPECT_EQ(image.getPixels(), (Pixels{3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1}));
    image.setAlpha(255);
    EXPECT_EQ(image.getPixels(), (Pixels{3, 3, 3, 255, 2, 2, 2, 255, 1, 1, 1, 255}));

    Image single(Size(2, 1), 4, Pixels{1, 2, 3, 4, 5, 6, 7, 8});
    single.flipVertically();
    EXPECT_EQ(single.getPixels(), (Pixels{1, 2, 3, 4, 5, 6, 7, 8}));
    single.setAlpha(255);
    EXPECT_EQ(single.getPixels(), (Pixels{1, 2, 3, 255, 5, 6, 7, 255}));
}

TEST(Image, PixelsAreZeroFilledOrCutToTheSize)
{
    // The buffer holds width × height × bytes per pixel: 2 * 1 * 3 = 6 zeros here, and below the
    // fifth of five bytes is dropped. The raw pointer carries no length, so it must point at that
    // many bytes.
    EXPECT_EQ(Image(Size(2, 1), 3).getPixels(), Pixels(6, 0));
    EXPECT_EQ(Image(Size(1, 1), 4, Pixels{1, 2, 3, 4, 5}).getPixels(), (Pixels{1, 2, 3, 4}));
    const uint8_t bytes[] = {9, 8, 7};
    EXPECT_EQ(Image(Size(1, 1), 3, bytes).getPixels(), (Pixels{9, 8, 7}));
}

TEST(Image, MipmapLevelsAverageTheCountedPixels)
{
    // Alphas 255, 255, 10, 0: only the first two count, and their alphas sum to 510 / 4.
    Image image(Size(2, 2), 4, Pixels{100, 0, 50, 255, 200, 100, 0, 255, 9, 9, 9, 10, 7, 7, 7, 0});
    ASSERT_TRUE(image.nextMipmap());
    EXPECT_EQ(image.getSize(), Size(1, 1));
    // Red is (100 + 200) / 2, divided by the pixels that count, while the alpha is divided by all
    // four: 510 / 4 gives 127.
    EXPECT_EQ(image.getPixels(), (Pixels{150, 50, 25, 127}));
    EXPECT_FALSE(image.nextMipmap());
    EXPECT_FALSE(Image(Size(0, 0), 4).nextMipmap());

    // 4 x 2 halves to 2 x 1, then 1 x 1; a side of 1 averages the pairs of the other.
    Image strip(Size(4, 2), 4,
                Pixels{0, 0, 0, 255, 40, 40, 40, 255, 10, 0, 0, 255, 30, 0, 0, 255,
                       0, 0, 0, 255, 40, 40, 40, 255, 10, 0, 0, 255, 30, 0, 0, 255});
    ASSERT_TRUE(strip.nextMipmap());
    EXPECT_EQ(strip.getSize(), Size(2, 1));
    // The left block holds 0 and 40 twice, the right one a red of 10 and 30 twice, so both reds
    // average 20. The next step averages these two pixels: green becomes (20 + 0) / 2 = 10.
    EXPECT_EQ(strip.getPixels(), (Pixels{20, 20, 20, 255, 20, 0, 0, 255}));
    ASSERT_TRUE(strip.nextMipmap());
    EXPECT_EQ(strip.getSize(), Size(1, 1));
    EXPECT_EQ(strip.getPixels(), (Pixels{20, 10, 10, 255}));

    // An odd last column is dropped.
    Image odd(Size(3, 1), 4, Pixels{10, 10, 10, 255, 20, 20, 20, 255, 99, 99, 99, 255});
    ASSERT_TRUE(odd.nextMipmap());
    EXPECT_EQ(odd.getPixels(), (Pixels{15, 15, 15, 255}));
}

TEST(Image, BlitCopiesOpaquePixelsAndLeavesOutWhatFallsOutside)
{
    const Image stamp(Size(2, 2), 4, Pixels{1, 1, 1, 255, 2, 2, 2, 0, 3, 3, 3, 9, 4, 4, 4, 255});
    Image canvas(Size(3, 2), 4, Pixels(24, 50));
    // Pixels are copied, not blended: the one with alpha 0 leaves the canvas's 50s, and the one
    // with alpha 9 arrives with its 9.
    canvas.blit(Point(1, 0), stamp);
    EXPECT_EQ(canvas.getPixels(), (Pixels{50, 50, 50, 50, 1, 1, 1, 255, 50, 50, 50, 50,
                                          50, 50, 50, 50, 3, 3, 3, 9, 4, 4, 4, 255}));

    // Only the stamp's top-left pixel lands inside, at the bottom right.
    Image corner(Size(3, 2), 4, Pixels(24, 50));
    corner.blit(Point(2, 1), stamp);
    EXPECT_EQ(corner.getPixels()[(1 * 3 + 2) * 4], 1);
    // Only its bottom-right pixel lands inside, at the top left.
    Image before(Size(3, 2), 4, Pixels(24, 50));
    before.blit(Point(-1, -1), stamp);
    EXPECT_EQ(before.getPixels()[0], 4);
    EXPECT_EQ(before.getPixels()[4], 50);
    // Past the right edge, past the left edge and below the bottom.
    for (const Point outside : {Point(5, 0), Point(-3, 0), Point(0, 2)}) {
        Image untouched(Size(3, 2), 4, Pixels(24, 50));
        untouched.blit(outside, stamp);
        EXPECT_EQ(untouched.getPixels(), Pixels(24, 50));
    }
}

TEST(Image, PasteCopiesEveryPixelFromTheTopLeft)
{
    Image canvas(Size(2, 2), 4, Pixels(16, 50));
    // Unlike blit(), this copies pixels of alpha 0 too. The third column does not fit a width of 2
    // and is dropped rather than running on into the next row.
    canvas.paste(Image(Size(3, 1), 4, Pixels{1, 1, 1, 0, 2, 2, 2, 0, 3, 3, 3, 0}));
    EXPECT_EQ(canvas.getPixels(), (Pixels{1, 1, 1, 0, 2, 2, 2, 0, 50, 50, 50, 50, 50, 50, 50, 50}));
}

TEST(Image, MasksAndOverwritesByPackedColour)
{
    const Pixels source{255, 0, 0, 255, 0, 0, 0, 0, 1, 2, 3, 4};
    Image masked(Size(3, 1), 4, source);
    // The pixel equal to the colour turns opaque white and the others become zero, (1, 2, 3, 4)
    // included.
    masked.overwriteMask(Color::red);
    EXPECT_EQ(masked.getPixels(), (Pixels{255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0}));

    Image coloured(Size(3, 1), 4, source);
    // Here the all-zero pixel stays, and the other two take the colour with its alpha, so the 4
    // becomes 255.
    coloured.overwrite(Color::blue);
    EXPECT_EQ(coloured.getPixels(), (Pixels{0, 0, 255, 255, 0, 0, 0, 0, 0, 0, 255, 255}));

    Image swapped(Size(2, 1), 3, Pixels{1, 2, 3, 4, 5, 6});
    swapped.swapRedBlue();
    EXPECT_EQ(swapped.getPixels(), (Pixels{3, 2, 1, 6, 5, 4}));
}

TEST(Image, LoadedImagesWithFourZeroBytesAreTransparent)
{
    using pngfixtures::PngWriter;
    // Two opaque black pixels hold six zero bytes.
    const ImagePtr black = Image::loadPNG(PngWriter(2, 1).imageData(2, 1, Pixels{0, 0, 0, 255, 0, 0, 0, 255}).end());
    ASSERT_TRUE(black);
    EXPECT_TRUE(black->isTransparent());
    // Zeros among the colour bytes count as well as those in the alpha. This image has three, one
    // short of four.
    const ImagePtr grey = Image::loadPNG(PngWriter(2, 1).imageData(2, 1, Pixels{0, 0, 9, 255, 0, 9, 9, 255}).end());
    ASSERT_TRUE(grey);
    EXPECT_FALSE(grey->isTransparent());
    EXPECT_EQ(grey->getBpp(), 4);
}

TEST(Image, QrCodesAreOneModuleAPixelInsideALightBorder)
{
    const ImagePtr code = Image::fromQrCode("abc", 2);
    ASSERT_TRUE(code);
    // The smallest QR code has 21 modules a side, and a border of 2 on both sides makes 25.
    EXPECT_EQ(code->getSize(), Size(25, 25));
    auto pixel = [&](int x, int y) {
        const uint8_t* p = &code->getPixels()[(static_cast<size_t>(y) * 25 + x) * 4];
        return Pixels(p, p + 4);
    };
    const Pixels black{0, 0, 0, 255};
    const Pixels white{255, 255, 255, 255};
    EXPECT_EQ(pixel(0, 0), white);
    EXPECT_EQ(pixel(1, 24), white);
    // The finder pattern's dark ring and light ring in the top-left corner.
    EXPECT_EQ(pixel(2, 2), black);
    EXPECT_EQ(pixel(8, 2), black);
    EXPECT_EQ(pixel(3, 3), white);
    EXPECT_EQ(pixel(4, 4), black);
    // A negative border is none.
    EXPECT_EQ(Image::fromQrCode("abc", -4)->getSize(), Size(21, 21));

    LogCapture log;
    EXPECT_FALSE(Image::fromQrCode(std::string(2400, 'x'), 0));
    // Text too long for the encoder gives a null image and one error. The count is asserted first
    // because the next line indexes into the list.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_THAT(log.lines()[0], ::testing::StartsWith("ERROR: Failed to encode qr-code: 'xxxx"));
}

class ImageFilesTest : public ::testing::Test
{
protected:
    void SetUp() override { g_resources.init("graphics_tests"); }
    void TearDown() override { g_resources.terminate(); }

    TempDir m_dir;
};

TEST_F(ImageFilesTest, SavedPngsLoadBackAndTheReferenceReadsThem)
{
    ASSERT_TRUE(g_resources.setWriteDir(m_dir.path().string()));
    ASSERT_TRUE(g_resources.addSearchPath(m_dir.path().string()));
    const Pixels rgba{1, 2, 3, 4, 50, 60, 70, 80, 9, 9, 9, 255, 0, 0, 0, 0};
    Image(Size(2, 2), 4, rgba).savePNG("/shot.png");

    std::ifstream file(m_dir.file("shot.png"), std::ios::binary);
    // The extra parentheses keep this from being read as a function declaration.
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // libpng decodes the raw file on its own, so an error shared by the program's writer and
    // reader would still show.
    EXPECT_EQ(pngfixtures::decodeWithLibpng(bytes)->rgba, rgba);

    // By the name without its extension, as the default one.
    const ImagePtr loaded = Image::load("/shot");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->getPixels(), rgba);
}

TEST_F(ImageFilesTest, SavingAndLoadingReportWhatFails)
{
    const Image image(Size(1, 1), 4);
    try {
        // Has to run before the write directory is set below; ADD_FAILURE() covers the case where
        // nothing is thrown.
        Image(image).savePNG("/nowhere.png");
        ADD_FAILURE() << "saved without a write directory";
    } catch (const stdext::exception& e) {
        EXPECT_STREQ(e.what(), "failed to open file '/nowhere.png' for write");
    }
    ASSERT_TRUE(g_resources.setWriteDir(m_dir.path().string()));
    // An image of 3 bytes a pixel is refused even though the directory can now be written.
    EXPECT_THROW(Image(Size(1, 1), 3).savePNG("/rgb.png"), stdext::exception);
    EXPECT_THROW(Image::loadFile("/missing.png"), stdext::exception);
}

} // namespace
