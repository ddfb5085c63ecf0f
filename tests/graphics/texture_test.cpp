/*
 * Checks Texture against a live GL context: uploads, matrices, mipmaps, filters, wrapping, hashes
 * and the life of the GL name. The tests build textures from small in-memory images, upload them
 * with create() or by drawing, and compare GL queries or pixels read back with expected values.
 * Filter changes and deletions asked for on another thread reach GL only when the main thread
 * calls g_mainDispatcher.poll(), so those tests join the thread, check the old GL state, poll and
 * check again. Level and parameter queries follow a bind() of the texture under test.
 */
#include <GL/glew.h>

#include <gmock/gmock.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "events/eventdispatcher.h"
#include "gltest.h"
#include "graphics/graphics.h"
#include "graphics/image.h"
#include "graphics/texture.h"
#include "graphics/texturematrices.h"
#include "common/logcapture.h"

namespace {

using Pixels = std::vector<uint8_t>;

// Opaque pixels of distinct colours, so that a pixel out of place shows.
ImagePtr pattern(int width, int height)
{
    Pixels rgba;
    for (int y = 0; y < height; ++y) {
        // The pixel at x = 1, y = 2 is {50, 105, 18, 255}. From x = 7 the red value passes 255 and
        // the cast wraps it (290 becomes 34), so colours repeat in wide patterns.
        for (int x = 0; x < width; ++x)
            rgba.insert(rgba.end(), {static_cast<uint8_t>(40 * x + 10), static_cast<uint8_t>(50 * y + 5),
                                     static_cast<uint8_t>(x * y * 9), 255});
    }
    return std::make_shared<Image>(Size(width, height), 4, rgba);
}

// The hash a texture is expected to report for a key. The multiplication wraps modulo 2^64 and the
// shift folds the high bits into the low ones; Texture must compute the same, so both formulas
// change together.
uint64_t hashOf(uint64_t key)
{
    const uint64_t mixed = key * 0xff51afd7ed558ccdull;
    return mixed ^ (mixed >> 33);
}

void expectNear(const Pixels& actual, const Pixels& expected, int tolerance = 1)
{
    // Guards the indexing below. A failed ASSERT leaves only this helper, so the calling test goes
    // on.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        ASSERT_NEAR(actual[i], expected[i], tolerance) << "byte " << i;
}

using TextureTest = GLTest;

TEST_F(TextureTest, AnImageUploadsAtTheFirstCreateAndDrawsItsPixels)
{
    const ImagePtr image = pattern(6, 4);
    const Pixels expected = image->getPixels();
    // Made on another thread, as the logic thread and the workers make them: no GL there.
    std::shared_ptr<Texture> texture;
    // The join orders the construction before every read below.
    std::thread([&] { texture = std::make_shared<Texture>(image); }).join();
    EXPECT_EQ(texture->getId(), 0u);
    EXPECT_TRUE(texture->hasImage());
    EXPECT_EQ(texture->getSize(), Size(6, 4));
    // Until create() there is no GL name, so the hash comes from the unique id. Afterwards it
    // comes from the GL name, and a hash stored earlier no longer matches.
    EXPECT_EQ(texture->getHash(), hashOf(texture->getUniqueId()));

    texture->create();
    const uint32_t id = texture->getId();
    ASSERT_NE(id, 0u);
    EXPECT_FALSE(texture->hasImage());
    EXPECT_EQ(texture->getHash(), hashOf(id));
    // Creating twice must keep the name, or users of the first id would be left with a stale one.
    texture->create();
    EXPECT_EQ(texture->getId(), id);

    expectNear(drawAndRead(*texture, Point(10, 20)), expected);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextureTest, UploadsRowsOfEveryChannelCountUnpadded)
{
    // Three bytes a pixel and an odd width: rows are not four-byte aligned.
    const Pixels rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9, 20, 30, 40, 50, 60, 70};
    // A row is 9 bytes. Under GL's default unpack alignment of 4 the second row would be read from
    // byte 12, starting with 20, 30, 40 instead of 9, 9, 9.
    Texture texture(std::make_shared<Image>(Size(3, 2), 3, rgb));
    texture.create();
    texture.bind();
    expectNear(levelPixels(0), {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                                9, 9, 9, 255, 20, 30, 40, 255, 50, 60, 70, 255}, 0);
}

TEST_F(TextureTest, UpsideDownTexturesFlipTheirMatrixAndDrawRowsBottomUp)
{
    Texture upright(pattern(256, 128));
    Texture flipped(pattern(256, 128));
    Texture other(pattern(256, 128));
    flipped.setUpsideDown(true);
    // Textures of equal size and orientation share one matrix id; flipping alone selects another.
    EXPECT_EQ(upright.getTransformMatrixId(), other.getTransformMatrixId());
    EXPECT_NE(upright.getTransformMatrixId(), flipped.getTransformMatrixId());
    const Matrix3& matrix = *g_textureMatrices.getMatrix(flipped.getTransformMatrixId());
    // Together these entries map y to 1 - y / 128: row 0 goes to 1, row 32 to 0.75 and row 128 to
    // 0.
    EXPECT_FLOAT_EQ(matrix(0, 0), 1.0f / 256);
    EXPECT_FLOAT_EQ(matrix(1, 1), -1.0f / 128);
    EXPECT_FLOAT_EQ(matrix(2, 1), 1.0f);
    // An id that was never handed out gives null.
    EXPECT_FALSE(g_textureMatrices.getMatrix(60000));

    const ImagePtr image = pattern(3, 2);
    // Three pixels of four bytes make a 12-byte row, so this puts the second row ahead of the
    // first.
    Pixels bottomUp(image->getPixels().begin() + 12, image->getPixels().end());
    bottomUp.insert(bottomUp.end(), image->getPixels().begin(), image->getPixels().begin() + 12);
    Texture texture(image);
    texture.setUpsideDown(true);
    expectNear(drawAndRead(texture, Point(0, 0)), bottomUp);
}

TEST_F(TextureTest, SoftwareMipmapsUploadEveryHalvedLevel)
{
    Pixels rgba;
    for (int i = 0; i < 8; ++i)
        rgba.insert(rgba.end(), {static_cast<uint8_t>(i * 20), 100, 200, 255});
    // A second copy of the picture, halved by nextMipmap() in step with the levels checked: one
    // call for level 1, another for level 2.
    Image expected(Size(4, 2), 4, rgba);
    Texture texture(std::make_shared<Image>(Size(4, 2), 4, rgba), true);
    texture.create();
    texture.bind();
    EXPECT_TRUE(texture.hasMipmaps());
    EXPECT_EQ(levelSize(0), Size(4, 2));
    EXPECT_EQ(levelSize(1), Size(2, 1));
    EXPECT_EQ(levelSize(2), Size(1, 1));
    // The chain ends at 1 x 1, so GL reports no size for the level after it.
    EXPECT_EQ(levelSize(3), Size(0, 0));
    ASSERT_TRUE(expected.nextMipmap());
    EXPECT_EQ(levelPixels(1), expected.getPixels());
    ASSERT_TRUE(expected.nextMipmap());
    EXPECT_EQ(levelPixels(2), expected.getPixels());
    EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_NEAREST);
    EXPECT_EQ(parameter(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
}

TEST_F(TextureTest, HardwareMipmapsAreBuiltOnce)
{
    Texture texture(pattern(8, 8));
    texture.create();
    texture.setSmooth(true);
    texture.buildHardwareMipmaps();
    texture.bind();
    EXPECT_TRUE(texture.hasMipmaps());
    // 8 x 8 halves to 4, 2 and 1, which makes level 3 the last.
    EXPECT_EQ(levelSize(3), Size(1, 1));
    EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    // A second call leaves GL alone.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    texture.buildHardwareMipmaps();
    // The filter set by hand is still there; a repeated build would have put the linear mipmap
    // filter back.
    EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
}

TEST_F(TextureTest, FilterAndWrapChangesTouchGlOnlyWhenTheyChange)
{
    Texture texture(pattern(2, 2));
    // Without a GL object the flags wait for the upload.
    texture.setSmooth(true);
    texture.setRepeat(true);
    texture.create();
    texture.bind();
    EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(parameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(parameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(parameter(GL_TEXTURE_WRAP_T), GL_REPEAT);

    // Set behind the texture's back, so any filter call made for the unchanged flag would show as
    // GL_LINEAR.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    texture.setSmooth(true);
    EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST) << "an unchanged flag made a GL call";
    texture.setSmooth(false);
    texture.setRepeat(false);
    EXPECT_EQ(parameter(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(parameter(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
}

TEST_F(TextureTest, FilterChangesFromOtherThreadsReachGlOnTheMainThread)
{
    auto texture = std::make_shared<Texture>(pattern(2, 2));
    texture->create();
    std::thread([&] { texture->setSmooth(true); }).join();
    // The flag changes at once on the calling thread, while the GL filter stays as it was until
    // the poll.
    EXPECT_TRUE(texture->isSmooth());
    texture->bind();
    EXPECT_EQ(parameter(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    g_mainDispatcher.poll();
    texture->bind();
    EXPECT_EQ(parameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);

    // A texture gone before the main thread polls is left alone.
    std::thread([&] { texture->setRepeat(true); }).join();
    texture.reset();
    g_mainDispatcher.poll();
}

// A recording thread reads the GL name, hash and flags while the main
// thread creates the texture and another thread changes its filter: the
// data-race checking build sees each of them as one atomic value.
TEST_F(TextureTest, ARecordingThreadReadsItsNameHashAndFlagsWhileTheMainThreadCreatesIt)
{
    // Repeated so that the reads fall at different moments of the creation.
    for (int round = 0; round < 20; ++round) {
        auto texture = std::make_shared<Texture>(pattern(2, 2));
        const uint64_t unnamedHash = texture->getHash();
        std::atomic<bool> created{false};
        // Plain variables suffice: only the recording thread writes them while it runs, and they
        // are read here after the join.
        uint32_t seenId = 0;
        // Starts at a permitted value, in case the loop ends before its first pass.
        uint64_t seenHash = unnamedHash;
        std::thread recording([&] {
            while (!created.load()) {
                seenId = texture->getId();
                seenHash = texture->getHash();
                (void)texture->isSmooth();
                (void)texture->canCacheInAtlas();
            }
        });
        std::thread([&] { texture->setSmooth(true); }).join();
        texture->create();
        created = true;
        recording.join();
        // The id and the hash are read separately and may come from either side of create(), so
        // each is checked alone against its old and new value.
        EXPECT_TRUE(seenId == 0 || seenId == texture->getId());
        EXPECT_TRUE(seenHash == unnamedHash || seenHash == texture->getHash());
        EXPECT_NE(texture->getId(), 0u);
        EXPECT_EQ(texture->getHash(), hashOf(texture->getId()));
        EXPECT_TRUE(texture->isSmooth());
        // Runs whatever the filter change queued before the next round begins.
        g_mainDispatcher.poll();
    }
}

TEST_F(TextureTest, AtlasTexturesKeepTheirFiltersWhenSmoothnessChanges)
{
    Texture texture(pattern(2, 2));
    texture.allowAtlasCache();
    EXPECT_TRUE(texture.canCacheInAtlas());
    texture.create();
    // Once atlas caching is allowed, the smooth flag still changes but the texture's own GL filter
    // does not.
    texture.setSmooth(true);
    texture.bind();
    EXPECT_TRUE(texture.isSmooth());
    EXPECT_EQ(parameter(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
}

TEST_F(TextureTest, TexturesLargerThanTheGlMaximumStayBlank)
{
    const int max = g_graphics.getMaxTextureSize();
    GLint glMax = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &glMax);
    ASSERT_EQ(max, glMax);

    // Must exist before the texture, since the capture has to span both the constructor and
    // create() to hold the two messages expected below.
    LogCapture log;
    Texture texture(std::make_shared<Image>(Size(max + 1, 1), 4));
    // The size -1 x -1 marks a texture without a picture; create() still gives it a GL name.
    EXPECT_EQ(texture.getSize(), Size(-1, -1));
    texture.create();
    EXPECT_NE(texture.getId(), 0u);
    EXPECT_FALSE(texture.hasImage());
    EXPECT_EQ(texture.getSize(), Size(-1, -1));
    const std::string message = fmt::format(
        "ERROR: loading texture with size {}x1 failed, the maximum size allowed by the graphics card is {}x{}, "
        "to prevent crashes the texture will be displayed as a blank texture",
        max + 1, max, max);
    EXPECT_THAT(log.lines(), ::testing::ElementsAre(message, message));
}

TEST_F(TextureTest, RenderTargetsAndRawUploadsHaveTheirSize)
{
    // Constructing from a size alone makes the GL object at once, so this needs the GL thread and
    // no create().
    Texture target(Size(4, 2));
    ASSERT_NE(target.getId(), 0u);
    target.bind();
    EXPECT_EQ(levelSize(0), Size(4, 2));
    // 4 x 2 pixels of four bytes: 32 bytes, alpha included.
    const Pixels light(4 * 2 * 4, 200);
    target.uploadPixels(light.data(), 0, 4, false);
    EXPECT_EQ(levelPixels(0), light);
}

TEST_F(TextureTest, TheGlNameIsDeletedOnTheMainThread)
{
    auto texture = std::make_shared<Texture>(pattern(2, 2));
    texture->create();
    const GLuint onMain = texture->getId();
    texture.reset();
    EXPECT_FALSE(glIsTexture(onMain));

    texture = std::make_shared<Texture>(pattern(2, 2));
    texture->create();
    const GLuint offMain = texture->getId();
    // Moving the pointer into the lambda makes the thread the last owner, so the destructor runs
    // there. The GL name has to outlive the object until the main thread polls.
    std::thread([moved = std::move(texture)]() mutable { moved.reset(); }).join();
    EXPECT_TRUE(glIsTexture(offMain));
    g_mainDispatcher.poll();
    EXPECT_FALSE(glIsTexture(offMain));
}

TEST_F(TextureTest, UniqueIdsCountUpAndStartAtTheFirstId)
{
    const Texture first;
    const Texture second;
    EXPECT_GE(first.getUniqueId(), Texture::FirstUniqueId);
    // Holds only while no other texture is constructed between these two.
    EXPECT_EQ(second.getUniqueId(), first.getUniqueId() + 1);
    EXPECT_EQ(first.getSize(), Size(-1, -1));
    EXPECT_EQ(first.getId(), 0u);
}

} // namespace
