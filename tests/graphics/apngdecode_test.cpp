/*
 * Builds small animated PNGs in memory, decodes them and compares the resulting canvases byte by
 * byte. PngWriter appends chunks in the order of the calls, and that order matters: a frame
 * control applies to the image data after it. decodeAPNG fills an ApngData whose pixels hold the
 * composed frames one after another, and frame() cuts one out. Some tests also load the same bytes
 * through Image::loadPNG to check what reaches the image's frame list.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/residentsize.h"
#include "graphics/apng.h"
#include "graphics/image.h"
#include "pngfixtures.h"

using namespace pngfixtures;

namespace {

using Pixels = std::vector<uint8_t>;

// Dispose operations as APNG numbers them: what happens to a frame's rectangle before the next
// frame is drawn. They go into frameControl's second last argument.
enum : uint8_t { None = 0, Background = 1, Previous = 2 };
// Blend operations, frameControl's last argument: Source replaces the canvas pixels, alpha
// included, and Over composites onto them.
enum : uint8_t { Source = 0, Over = 1 };

// Each stored frame is a whole canvas, not just the rectangle that the frame drew, so one stride
// fits all. On a 2x1 canvas a frame has 8 bytes and frame 1 is bytes 8 to 15. The index must be
// below framesRead, as nothing checks it here.
Pixels frame(const ApngData& data, uint32_t index)
{
    const size_t bytes = data.frameBytes();
    return Pixels(data.pixels.begin() + index * bytes, data.pixels.begin() + (index + 1) * bytes);
}

// Joins pixels in row order, left to right and then top to bottom, so four single pixels make a
// 2x2 image.
Pixels concat(std::initializer_list<Pixels> parts)
{
    Pixels all;
    for (const Pixels& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Single RGBA pixels. Clear, with all four bytes zero, is what a disposed rectangle holds.
const Pixels Red = solid(1, 1, 255, 0, 0, 255);
const Pixels Green = solid(1, 1, 0, 255, 0, 255);
const Pixels Blue = solid(1, 1, 0, 0, 255, 255);
const Pixels Clear = solid(1, 1, 0, 0, 0, 0);

TEST(ApngDecoder, DelaysComeFromTheFractionsOfEachFrame)
{
    // frameControl takes width, height, x, y, delay numerator and denominator, dispose and blend.
    // Delays become milliseconds: 1/10 gives 100 and 30/1000 gives 30, while 0/0 must give 0
    // rather than divide by zero. The frame control before imageData makes the default image frame
    // 0.
    const std::string png = PngWriter(1, 1)
                                .animation(3, 7)
                                .frameControl(1, 1, 0, 0, 1, 10, None, Source)
                                .imageData(1, 1, Red)
                                .frameControl(1, 1, 0, 0, 0, 0, None, Source)
                                .frameData(1, 1, Green)
                                .frameControl(1, 1, 0, 0, 30, 1000, None, Source)
                                .frameData(1, 1, Blue)
                                .end();
    ApngData data;
    ASSERT_EQ(decodeAPNG(png, data), ApngDecoded);
    EXPECT_EQ(data.frameCount, 3u);
    EXPECT_EQ(data.framesRead, 3u);
    EXPECT_EQ(data.loopCount, 7u);
    EXPECT_EQ(data.delays, (std::vector<uint16_t>{100, 0, 30}));
    EXPECT_EQ(frame(data, 0), Red);
    EXPECT_EQ(frame(data, 1), Green);
    EXPECT_EQ(frame(data, 2), Blue);

    // The loaded image has the first frame's pixels as its own and lists all three frames as well.
    const ImagePtr image = Image::loadPNG(png);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getPixels(), Red);
    ASSERT_EQ(image->getFrames().size(), 3u);
    EXPECT_EQ(image->getFrames()[1].image->getPixels(), Green);
    EXPECT_EQ(image->getFrames()[2].delay, 30);
}

// A few bytes may declare hundreds of millions of frames: the store and
// the delays grow with the frames the data holds, never to the count.
TEST(ApngDecoder, AHugeDeclaredFrameCountTakesTheMemoryOfTheFramesPresent)
{
    // Declares 268435455 frames but holds two. At 4 bytes a frame, storage for the declared count
    // would take about 1 GiB for the pixels alone.
    const std::string png = PngWriter(1, 1)
                                .animation((1u << 28) - 1, 0)
                                .frameControl(1, 1, 0, 0, 1, 10, None, Source)
                                .imageData(1, 1, Red)
                                .frameControl(1, 1, 0, 0, 2, 10, None, Source)
                                .frameData(1, 1, Green)
                                .end();
    ApngData data;
    int status = 0;
    {
        // The scope limits the measurement to the decoding, so the checks and the second load
        // below do not count towards the peak.
        const ResidentGrowthWatch watch;
        status = decodeAPNG(png, data);
        EXPECT_LT(watch.peakGrowth(), MaxPeerGrowth);
    }
    ASSERT_EQ(status, ApngDecoded);
    // frameCount repeats what the file declares. Only framesRead tells how many frames can be
    // taken from the pixels.
    EXPECT_EQ(data.frameCount, (1u << 28) - 1);
    EXPECT_EQ(data.framesRead, 2u);
    EXPECT_EQ(frame(data, 0), Red);
    EXPECT_EQ(frame(data, 1), Green);
    // Two frames were read, so the store may have room for at most one more, and the delays may
    // not outnumber the frames it has room for.
    EXPECT_LE(data.pixels.size(), 3 * data.frameBytes());
    EXPECT_LE(data.delays.size(), data.pixels.size() / data.frameBytes());
    EXPECT_EQ(data.delays.at(0), 100);
    EXPECT_EQ(data.delays.at(1), 200);

    const ImagePtr image = Image::loadPNG(png);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getFrames().size(), 2u);
}

TEST(ApngDecoder, ADelayTooLongForSixteenBitsStaysTheLongest)
{
    // 65535/1 seconds is 65535000 ms. Cut to sixteen bits that would come out as 64536, so only
    // clamping gives the expected 65535.
    const std::string png = PngWriter(1, 1)
                                .animation(2, 0)
                                .frameControl(1, 1, 0, 0, 65535, 1, None, Source)
                                .imageData(1, 1, Red)
                                .end();
    ApngData data;
    ASSERT_EQ(decodeAPNG(png, data), ApngDecoded);
    EXPECT_EQ(data.delays[0], 65535);
}

TEST(ApngDecoder, TheFirstFrameIsWrittenOverADefaultImageThatPrecedesIt)
{
    // Blend over is ignored for the first frame: the half-transparent pixel replaces the red one.
    const Pixels halfGreen = solid(1, 1, 0, 255, 0, 128);
    // Image data ahead of the first frame control is no frame of its own, yet its red stays on the
    // canvas at x 0, outside the frame's rectangle. Blending over at x 1 would have given about
    // 127, 128, 0, 255 instead of the half-transparent green.
    const std::string png = PngWriter(2, 1)
                                .animation(1, 0)
                                .imageData(2, 1, concat({Red, Red}))
                                .frameControl(1, 1, 1, 0, 1, 1, None, Over)
                                .frameData(1, 1, halfGreen)
                                .end();
    ApngData data;
    ASSERT_EQ(decodeAPNG(png, data), ApngDecoded);
    EXPECT_EQ(frame(data, 0), concat({Red, halfGreen}));
}

TEST(ApngDecoder, DisposeOperationsPrepareTheNextFrame)
{
    // Background: the first frame's rectangle is cleared before the second is drawn.
    const std::string background = PngWriter(2, 1)
                                       .animation(2, 0)
                                       .frameControl(2, 1, 0, 0, 1, 1, Background, Source)
                                       .imageData(2, 1, concat({Red, Red}))
                                       .frameControl(1, 1, 1, 0, 1, 1, None, Source)
                                       .frameData(1, 1, Blue)
                                       .end();
    ApngData data;
    ASSERT_EQ(decodeAPNG(background, data), ApngDecoded);
    EXPECT_EQ(frame(data, 0), concat({Red, Red}));
    // The first rectangle covered both pixels, so both were cleared, and the second frame drew
    // only x 1.
    EXPECT_EQ(frame(data, 1), concat({Clear, Blue}));

    // Previous: the second frame's green is undone before the third is drawn.
    const std::string previous = PngWriter(2, 1)
                                     .animation(3, 0)
                                     .frameControl(2, 1, 0, 0, 1, 1, None, Source)
                                     .imageData(2, 1, concat({Red, Red}))
                                     .frameControl(1, 1, 0, 0, 1, 1, Previous, Source)
                                     .frameData(1, 1, Green)
                                     .frameControl(1, 1, 1, 0, 1, 1, None, Source)
                                     .frameData(1, 1, Blue)
                                     .end();
    // The same data object takes all three decodes, so each must replace the frames of the one
    // before.
    ASSERT_EQ(decodeAPNG(previous, data), ApngDecoded);
    // Disposal waits for the next frame: green is still there in the stored frame 1 and gone from
    // frame 2.
    EXPECT_EQ(frame(data, 1), concat({Green, Red}));
    EXPECT_EQ(frame(data, 2), concat({Red, Blue}));

    // Previous on the first frame acts as background.
    const std::string first = PngWriter(1, 1)
                                  .animation(2, 0)
                                  .frameControl(1, 1, 0, 0, 1, 1, Previous, Source)
                                  .imageData(1, 1, Red)
                                  .frameControl(1, 1, 0, 0, 1, 1, None, Over)
                                  .frameData(1, 1, solid(1, 1, 0, 0, 0, 0))
                                  .end();
    ASSERT_EQ(decodeAPNG(first, data), ApngDecoded);
    // A fully transparent pixel blended over changes nothing, so this frame shows the bare canvas
    // after disposal. Red here would mean that the first frame had been left standing.
    EXPECT_EQ(frame(data, 1), Clear);
}

TEST(ApngDecoder, BlendOverCompositesBySourceAndCanvasAlpha)
{
    // Four canvas pixels for the four cases of blending: opaque, partly transparent, fully
    // transparent, and one to be covered by a source of alpha 0.
    const Pixels canvas = concat({Red, solid(1, 1, 255, 0, 0, 100), solid(1, 1, 1, 2, 3, 0), solid(1, 1, 9, 9, 9, 9)});
    const Pixels over = concat({solid(1, 1, 0, 0, 255, 128), solid(1, 1, 0, 0, 255, 128), solid(1, 1, 0, 0, 255, 128),
                                solid(1, 1, 7, 7, 7, 0)});
    const std::string png = PngWriter(4, 1)
                                .animation(2, 0)
                                .frameControl(4, 1, 0, 0, 1, 1, None, Source)
                                .imageData(4, 1, canvas)
                                .frameControl(4, 1, 0, 0, 1, 1, None, Over)
                                .frameData(4, 1, over)
                                .end();
    ApngData data;
    ASSERT_EQ(decodeAPNG(png, data), ApngDecoded);
    // First pixel: red keeps 255 * 127 / 255 = 127 under blue of alpha 128. Second: the canvas
    // alpha of 100 counts for 100 * 127 / 255 = 49.8, so the result has alpha 177.8, red 255 *
    // 49.8 / 177.8 = 71.4 and blue 183.6, all rounded down. The third takes the source as it is,
    // without the hidden colour 1, 2, 3, and the fourth keeps the canvas.
    EXPECT_EQ(frame(data, 1), concat({solid(1, 1, 127, 0, 128, 255), solid(1, 1, 71, 0, 183, 177),
                                      solid(1, 1, 0, 0, 255, 128), solid(1, 1, 9, 9, 9, 9)}));
}

TEST(ApngDecoder, FrameRectanglesAreClippedToTheCanvas)
{
    // The 3x3 frame at 1,1 has a single pixel inside the 2x2 canvas. The last one, at 7,9, lies
    // wholly outside: it still counts as a frame and repeats the canvas before it.
    const std::string png = PngWriter(2, 2)
                                .animation(3, 0)
                                .frameControl(2, 2, 0, 0, 1, 1, None, Source)
                                .imageData(2, 2, concat({Red, Red, Red, Red}))
                                .frameControl(3, 3, 1, 1, 1, 1, None, Source)
                                .frameData(3, 3, solid(3, 3, 0, 0, 255, 255))
                                .frameControl(2, 2, 7, 9, 1, 1, None, Source)
                                .frameData(2, 2, solid(2, 2, 0, 255, 0, 255))
                                .end();
    ApngData data;
    ASSERT_EQ(decodeAPNG(png, data), ApngDecoded);
    EXPECT_EQ(frame(data, 1), concat({Red, Red, Red, Blue}));
    EXPECT_EQ(frame(data, 2), concat({Red, Red, Red, Blue}));
}

TEST(ApngDecoder, FramesDecodedBeforeTheDataEndsStand)
{
    PngWriter writer(1, 1);
    writer.animation(3, 0)
        .frameControl(1, 1, 0, 0, 1, 1, None, Source)
        .imageData(1, 1, Red)
        .frameControl(1, 1, 0, 0, 1, 1, None, Source);
    writer.frameData(1, 1, Green);
    // These bytes stop right after the second frame's data, with no later chunk to show that the
    // data is complete.
    const std::string cut = writer.bytes();
    // A digit is not allowed in a PNG chunk type, so decoding stops there and the third frame
    // control is not reached. Chunks are added to a copy, which leaves the writer as it was for
    // the last check.
    const std::string stopped = PngWriter(writer).chunk("ab1c", "").frameControl(1, 1, 0, 0, 1, 1, None, Source).end();

    for (const std::string& png : {cut, stopped}) {
        ApngData data;
        ASSERT_EQ(decodeAPNG(png, data), ApngDecoded);
        EXPECT_EQ(data.framesRead, 2u);
        EXPECT_EQ(frame(data, 0), Red);
        // The second frame's data never came to be decoded: it shows the canvas as the first left it.
        EXPECT_EQ(frame(data, 1), Red);
        const ImagePtr image = Image::loadPNG(png);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->getFrames().size(), 2u);
    }
    ApngData data;
    // The same chunks with a proper end: now the second frame's data is decoded and its green
    // appears. Only two of the three declared frames are present, which is no failure either.
    ASSERT_EQ(decodeAPNG(PngWriter(writer).end(), data), ApngDecoded);
    EXPECT_EQ(frame(data, 1), Green);
}

TEST(ApngDecoder, AStillImageWithAnimationControlOfOneFrameHasNoFrames)
{
    // One frame makes no animation, so the image keeps its pixels but gets no frame list. Code
    // that walks the frames must check hasFrames() first.
    const std::string png =
        PngWriter(1, 1).animation(1, 0).frameControl(1, 1, 0, 0, 1, 1, None, Source).imageData(1, 1, Red).end();
    const ImagePtr image = Image::loadPNG(png);
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->hasFrames());
    EXPECT_EQ(image->getPixels(), Red);
}

} // namespace
