/*
 * Steps animated textures through their frames under a controlled clock and reads back the index,
 * the GL names and the drawn pixels. Generated images go into a texture, create() uploads them,
 * and from then on a test alternates passTime with updateAnimation, since passing time alone moves
 * no index. A caller can instead bring an index and timer of its own to get(). Repaint requests go
 * to the shared draw pools and work from other threads waits in the main dispatcher, so tests
 * drain or poll these to see an effect.
 */
#include <GL/glew.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "events/eventdispatcher.h"
#include "gltest.h"
#include "graphics/animatedtexture.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/graphics.h"
#include "graphics/image.h"

namespace {

// Fills all 16 bytes of a 2x2 RGBA image with i * 60, alpha included: frame 0 is fully transparent
// and frame 2 is 120 throughout. From index 5 on the value wraps at 256, 300 becoming 44.
std::vector<ImagePtr> frames(size_t count)
{
    std::vector<ImagePtr> images;
    for (size_t i = 0; i < count; ++i)
        images.push_back(std::make_shared<Image>(Size(2, 2), 4, std::vector<uint8_t>(16, static_cast<uint8_t>(i * 60))));
    return images;
}

class AnimatedTextureTest : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        if (!hasWindow())
            return;
        initSmallDrawPools();
    }

    // Makes one frame for each duration, so the two lists cannot differ in length, and uploads
    // them. Tests of textures without GL names construct theirs directly.
    static std::shared_ptr<AnimatedTexture> uploaded(std::vector<uint16_t> durations, uint32_t loops)
    {
        auto texture = std::make_shared<AnimatedTexture>(Size(2, 2), frames(durations.size()), durations, loops);
        texture->create();
        return texture;
    }
};

TEST_F(AnimatedTextureTest, ALoopCountStopsOnTheFirstFrameAfterItsPasses)
{
    const auto texture = uploaded({30, 30, 30}, 2);
    std::vector<uint32_t> shown;
    // Steps of 5 against frames of 30 catch each index change singly. Two passes of three frames
    // take about 180, so the cap of 2000 turns only ends a run that fails to stop.
    for (int turn = 0; turn < 2000 && texture->isRunning(); ++turn) {
        passTime(5);
        const uint32_t before = texture->getCurrentFrameIndex();
        texture->updateAnimation();
        if (texture->getCurrentFrameIndex() != before)
            shown.push_back(texture->getCurrentFrameIndex());
        // The animated texture's own name is the current frame's.
        ASSERT_EQ(texture->getId(), texture->getCurrentFrame()->getId());
    }
    EXPECT_FALSE(texture->isRunning());
    EXPECT_EQ(shown, (std::vector<uint32_t>{1, 2, 0, 1, 2, 0}));
    EXPECT_EQ(texture->getCurrentLoop(), 2u);
    // 40 is more than a frame's 30, so an animation still running would move on to index 1 here.
    passTime(40);
    texture->updateAnimation();
    EXPECT_EQ(texture->getCurrentFrameIndex(), 0u);

    // Shown again on the map, it runs from the start.
    texture->restartAnimation();
    EXPECT_TRUE(texture->isRunning());
    EXPECT_EQ(texture->getCurrentLoop(), 0u);
}

TEST_F(AnimatedTextureTest, DrawingShowsTheFrameTheClockIsOn)
{
    // Frame i is grey 60 * i, opaque.
    std::vector<ImagePtr> images = frames(3);
    // frames() gives alpha the same value as the grey, which would blend the drawn frames into the
    // background and spoil the readings.
    for (const ImagePtr& image : images)
        image->setAlpha(255);
    AnimatedTexture texture(Size(2, 2), images, {20, 20, 20}, 0);
    const auto greyOf = [&] { return drawAndRead(texture, Point(4, 4))[0]; };
    EXPECT_EQ(greyOf(), 0);
    passTime(25);
    texture.updateAnimation();
    EXPECT_EQ(greyOf(), 60);
    passTime(25);
    texture.updateAnimation();
    EXPECT_EQ(greyOf(), 120);
}

TEST_F(AnimatedTextureTest, WithoutALoopCountFramesCycleOnAndAdvanceOncePerDuration)
{
    const auto texture = uploaded({20, 20}, 0);
    passTime(25);
    texture->updateAnimation();
    EXPECT_EQ(texture->getCurrentFrameIndex(), 1u);
    // A second update within the frame's duration does not advance it again.
    texture->updateAnimation();
    EXPECT_EQ(texture->getCurrentFrameIndex(), 1u);
    // 25 is more than one duration but less than two, so each pass advances one frame, and six
    // passes over two frames come back to index 1.
    for (int pass = 0; pass < 6; ++pass) {
        passTime(25);
        texture->updateAnimation();
    }
    EXPECT_TRUE(texture->isRunning());
    EXPECT_EQ(texture->getCurrentFrameIndex(), 1u);
}

TEST_F(AnimatedTextureTest, AFrameOfNoDurationIsShownForOneUpdate)
{
    // A duration of 0 has already run out at the first update. The 10000 of the next frame then
    // holds it through the second.
    const auto texture = uploaded({0, 10000}, 0);
    texture->updateAnimation();
    EXPECT_EQ(texture->getCurrentFrameIndex(), 1u);
    texture->updateAnimation();
    EXPECT_EQ(texture->getCurrentFrameIndex(), 1u);
}

TEST_F(AnimatedTextureTest, FramesNotUploadedYetAskForARepaintOnEveryUpdate)
{
    // With durations of 0 an uploaded texture would advance at once, so an index that stays 0
    // shows that the missing upload holds it back.
    AnimatedTexture texture(Size(2, 2), frames(2), {0, 0}, 0);
    DrawPool* foreground = g_drawPool.get(DrawPoolType::FOREGROUND);
    DrawPool* map = g_drawPool.get(DrawPoolType::MAP);
    // Taking a request also clears it. Requests left from the setup would otherwise satisfy the
    // checks below.
    foreground->takeRepaintRequest();
    map->takeRepaintRequest();
    for (int i = 0; i < 3; ++i) {
        texture.updateAnimation();
        EXPECT_EQ(texture.getCurrentFrameIndex(), 0u);
        EXPECT_EQ(texture.getId(), 0u);
        EXPECT_TRUE(foreground->takeRepaintRequest());
    }
    texture.setOnMap(true);
    texture.updateAnimation();
    EXPECT_TRUE(map->takeRepaintRequest());
    EXPECT_FALSE(foreground->takeRepaintRequest());
}

TEST_F(AnimatedTextureTest, AnOwnPhaseAdvancesOnlyTheCallersIndex)
{
    // The caller's timer is at 15 of 10, so index 2 wraps to 0 and the timer restarts. The second
    // get() finds no time elapsed and leaves the index alone, while the texture's own index was
    // not touched by either call.
    const auto texture = uploaded({10, 10, 10}, 0);
    uint32_t index = 2;
    Timer timer;
    passTime(15);
    EXPECT_EQ(texture->get(index, timer), texture->getCurrentFrame());
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(timer.ticksElapsed(), 0);
    const TexturePtr same = texture->get(index, timer);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(texture->getCurrentFrameIndex(), 0u);
    EXPECT_TRUE(same);
}

TEST_F(AnimatedTextureTest, FilterChangesReachTheFramesOnTheMainThread)
{
    const auto texture = uploaded({10, 10}, 0);
    texture->setSmooth(true);
    EXPECT_TRUE(texture->getCurrentFrame()->isSmooth());
    // The texture's own flag changes at once, but its frames keep the old filter until the main
    // dispatcher is polled. Joining first makes sure the request is queued before the checks.
    std::thread([&] { texture->setSmooth(false); }).join();
    EXPECT_FALSE(texture->isSmooth());
    EXPECT_TRUE(texture->getCurrentFrame()->isSmooth());
    g_mainDispatcher.poll();
    EXPECT_FALSE(texture->getCurrentFrame()->isSmooth());

    texture->buildHardwareMipmaps();
    EXPECT_TRUE(texture->hasMipmaps());
    EXPECT_TRUE(texture->getCurrentFrame()->hasMipmaps());
}

TEST_F(AnimatedTextureTest, FramesAreDeletedOnceWithTheAnimatedTexture)
{
    auto texture = uploaded({10, 10}, 0);
    // The name is copied out first because reset() drops the only owner. It is shared by the
    // animated texture and its current frame.
    const GLuint first = texture->getCurrentFrame()->getId();
    ASSERT_EQ(texture->getId(), first);
    texture.reset();
    EXPECT_FALSE(glIsTexture(first));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(AnimatedTextureTest, ASizeBeyondTheGlMaximumMakesNoFrames)
{
    // The size passed here decides, not that of the 2x2 images. With the frame list empty,
    // create(), updateAnimation() and get() must still be callable, and get() returns null.
    AnimatedTexture texture(Size(g_graphics.getMaxTextureSize() + 1, 1), frames(2), {10, 10}, 0);
    EXPECT_EQ(texture.getFramesCount(), 0u);
    EXPECT_FALSE(texture.getCurrentFrame());
    texture.create();
    texture.updateAnimation();
    uint32_t index = 0;
    Timer timer;
    EXPECT_FALSE(texture.get(index, timer));
}

} // namespace
