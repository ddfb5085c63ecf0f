#include <gmock/gmock.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/files.h"
#include "common/logcapture.h"
#include "common/tempdir.h"
#include "core/clock.h"
#include "core/timer.h"
#include "events/eventdispatcher.h"
#include "gltest.h"
#include "graphics/animatedtexture.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/texture.h"
#include "graphics/textureatlas.h"
#include "graphics/texturemanager.h"
#include "pngfixtures.h"
#include "resources/downloadcache.h"
#include "resources/resourcemanager.h"

namespace {

using pngfixtures::solidFramesPng;
using pngfixtures::solidPng;

// Three 1 × 1 frames, red, green and blue, 1 ms each.
std::string threeFramePng()
{
    return solidFramesPng(1, {{255, 0, 0, 1}, {0, 255, 0, 1}, {0, 0, 255, 1}});
}

GLTest::Rgba firstPixel(const std::vector<uint8_t>& rgba)
{
    return {rgba.at(0), rgba.at(1), rgba.at(2), rgba.at(3)};
}

class TextureManagerTest : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        if (!hasWindow())
            return;
        g_resources.init("graphics_tests");
        ASSERT_TRUE(g_resources.addSearchPath(m_dir.path().string()));
        g_textures.clearCache();
    }
    void TearDown() override
    {
        if (!hasWindow())
            return;
        g_textures.clearCache();
        g_downloads.clear();
        g_resources.terminate();
    }

    void write(const std::string& name, const std::string& bytes) { writeFile(m_dir.path() / name, bytes); }
    // A modification time later than any load of this test.
    void touchLater(const std::string& name)
    {
        const auto file = m_dir.path() / name;
        std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(5));
    }

    TempDir m_dir;
};

TEST_F(TextureManagerTest, RequestsOfOneResolvedNameShareATextureAndOtherNamesAreOtherKeys)
{
    write("b.png", solidPng(2, 255, 0, 0));
    const TexturePtr first = g_textures.getTexture("/b");
    ASSERT_TRUE(first);
    EXPECT_EQ(g_textures.getTexture("/b"), first);
    EXPECT_EQ(first->getSize(), Size(2, 2));
    EXPECT_TRUE(first->canCacheInAtlas());
    EXPECT_GT(first->getTime(), 0);
    // The same file through its full name is another entry.
    const TexturePtr byFullName = g_textures.getTexture("/b.png");
    ASSERT_TRUE(byFullName);
    EXPECT_NE(byFullName, first);
    EXPECT_EQ(g_textures.getCachedCount(), 2u);

    // No GL object yet: the flag alone changes, and the upload takes it.
    ASSERT_EQ(first->getId(), 0u);
    EXPECT_TRUE(g_textures.getTexture("/b", true)->isSmooth());
    EXPECT_EQ(firstPixel(drawAndRead(*first, Point(0, 0))), (Rgba{255, 0, 0, 255}));
}

TEST_F(TextureManagerTest, FilesThatDoNotLoadGiveNullAndAreTriedAgainLater)
{
    {
        LogCapture log;
        EXPECT_FALSE(g_textures.getTexture("/missing"));
        EXPECT_THAT(log.text(), testing::HasSubstr("Unable to load texture '/missing': "));
    }
    write("junk.png", "no picture here");
    {
        LogCapture log;
        EXPECT_FALSE(g_textures.getTexture("/junk"));
        EXPECT_EQ(log.text(), "");
    }
    EXPECT_EQ(g_textures.getCachedCount(), 0u);

    write("junk.png", solidPng(1, 0, 0, 255));
    const TexturePtr mended = g_textures.getTexture("/junk");
    ASSERT_TRUE(mended);
    EXPECT_EQ(firstPixel(drawAndRead(*mended, Point(0, 0))), (Rgba{0, 0, 255, 255}));
}

TEST_F(TextureManagerTest, DownloadsAreDecodedAnewOnEveryRequestAndNeverCached)
{
    g_downloads.addDownloadedFile("/avatar.png", solidPng(3, 0, 255, 0));
    const TexturePtr first = g_textures.getTexture("/downloads/avatar.png");
    ASSERT_TRUE(first);
    const TexturePtr second = g_textures.getTexture("/downloads/avatar.png");
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    EXPECT_EQ(g_textures.getCachedCount(), 0u);
    EXPECT_EQ(first->getTime(), 0);
    EXPECT_FALSE(first->canCacheInAtlas());
    EXPECT_EQ(firstPixel(drawAndRead(*first, Point(0, 0))), (Rgba{0, 255, 0, 255}));

    LogCapture log;
    EXPECT_FALSE(g_textures.getTexture("/downloads/never.png"));
    EXPECT_THAT(log.text(), testing::HasSubstr("Unable to load texture '/downloads/never.png'"));
}

TEST_F(TextureManagerTest, AnimatedFilesAdvanceThroughPollAndLeaveOnlyWithClearCache)
{
    write("blink.png", threeFramePng());
    TexturePtr texture = g_textures.getTexture("/blink");
    ASSERT_TRUE(texture && texture->isAnimatedTexture());
    auto& animated = static_cast<AnimatedTexture&>(*texture);
    EXPECT_EQ(animated.getFramesCount(), 3u);
    EXPECT_EQ(g_textures.getAnimatedCount(), 1u);
    animated.create();

    passTime(TextureManager::AnimationStepMillis);
    g_textures.poll();
    const int64_t passedAt = g_clock.millis();
    const uint32_t frameAfterPass = animated.getCurrentFrameIndex();
    // Within 15 ms of the last pass the manager does not pass again, though
    // the frame's millisecond is over (a machine too slow to poll within
    // them proves nothing here).
    passTime(2);
    const bool withinTheStep = g_clock.millis() - passedAt <= 15;
    g_textures.poll();
    if (withinTheStep) {
        EXPECT_EQ(animated.getCurrentFrameIndex(), frameAfterPass);
    }
    passTime(TextureManager::AnimationStepMillis);
    g_textures.poll();
    EXPECT_NE(animated.getCurrentFrameIndex(), frameAfterPass);

    // Idle long enough, but the animation list holds it too.
    texture->getLastUseTimer().restart(TextureManager::IdleReleaseMillis + 1);
    const std::weak_ptr<Texture> watch = texture;
    texture.reset();
    EXPECT_EQ(g_textures.clean(), 0u);
    EXPECT_FALSE(watch.expired());
    g_textures.clearCache();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(g_textures.getAnimatedCount(), 0u);
}

// The frame count of the animation chunk is outside data: a file of a few
// bytes may declare millions of frames it never holds.
TEST_F(TextureManagerTest, AnimatedTexturesHoldTheFramesTheFileHasNotThoseItDeclares)
{
    using pngfixtures::PngWriter;
    const auto pixel = [](uint8_t r, uint8_t g, uint8_t b) { return pngfixtures::solid(1, 1, r, g, b, 255); };
    const std::string twoOfMany = PngWriter(1, 1)
                                      .animation(1000000, 0)
                                      .frameControl(1, 1, 0, 0, 1, 1, 0, 0)
                                      .imageData(1, 1, pixel(255, 0, 0))
                                      .frameControl(1, 1, 0, 0, 1, 1, 0, 0)
                                      .frameData(1, 1, pixel(0, 0, 255))
                                      .end();
    const TexturePtr texture = g_textures.loadTexture(twoOfMany);
    ASSERT_TRUE(texture && texture->isAnimatedTexture());
    auto& animated = static_cast<AnimatedTexture&>(*texture);
    ASSERT_EQ(animated.getFramesCount(), 2u);
    animated.create();
    uint32_t index = 0;
    Timer expired;
    expired.restart(1000);
    EXPECT_EQ(firstPixel(drawAndRead(*animated.get(index, expired), Point(0, 0))), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(firstPixel(drawAndRead(*animated.getCurrentFrame(), Point(0, 0))), (Rgba{255, 0, 0, 255}));

    // Frames declared around a picture without frame chunks: the picture alone.
    const std::string noFrames = PngWriter(1, 1).animation(50, 0).imageData(1, 1, pixel(0, 255, 0)).end();
    const TexturePtr still = g_textures.loadTexture(noFrames);
    ASSERT_TRUE(still && still->isAnimatedTexture());
    auto& single = static_cast<AnimatedTexture&>(*still);
    ASSERT_EQ(single.getFramesCount(), 1u);
    single.create();
    EXPECT_EQ(firstPixel(drawAndRead(*single.getCurrentFrame(), Point(0, 0))), (Rgba{0, 255, 0, 255}));
}

TEST_F(TextureManagerTest, CleaningDropsIdleTexturesThatOnlyTheCacheHolds)
{
    for (const char* name : {"idle.png", "held.png", "recent.png"})
        write(name, solidPng(1, 9, 9, 9));
    const std::weak_ptr<Texture> idle = g_textures.getTexture("/idle");
    idle.lock()->getLastUseTimer().restart(TextureManager::IdleReleaseMillis + 1);
    const TexturePtr held = g_textures.getTexture("/held");
    held->getLastUseTimer().restart(TextureManager::IdleReleaseMillis + 1);
    g_textures.getTexture("/recent");

    EXPECT_EQ(g_textures.clean(), 1u);
    EXPECT_TRUE(idle.expired());
    EXPECT_EQ(g_textures.getCachedCount(), 2u);
    EXPECT_EQ(g_textures.getTexture("/held"), held);

    // Unheld animated textures of inline data leave the animation list.
    g_textures.loadTexture(threeFramePng());
    EXPECT_EQ(g_textures.getAnimatedCount(), 1u);
    g_textures.clean();
    EXPECT_EQ(g_textures.getAnimatedCount(), 0u);
}

TEST_F(TextureManagerTest, LiveReloadUploadsChangedFilesWithTheirMipmaps)
{
    write("live.png", solidPng(4, 255, 0, 0));
    write("pending.png", solidPng(1, 255, 0, 0));
    const TexturePtr texture = g_textures.getTexture("/live");
    const TexturePtr pending = g_textures.getTexture("/pending");
    ASSERT_TRUE(texture && pending);
    EXPECT_EQ(firstPixel(drawAndRead(*texture, Point(0, 0))), (Rgba{255, 0, 0, 255}));
    texture->buildHardwareMipmaps();
    ASSERT_TRUE(texture->hasMipmaps());

    write("live.png", solidPng(4, 0, 0, 255));
    write("pending.png", solidPng(1, 0, 255, 0));
    touchLater("live.png");
    touchLater("pending.png");
    g_textures.liveReload();
    g_textures.liveReload();
    const int64_t loaded = texture->getTime();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (texture->getTime() == loaded && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        g_clock.update();
        g_mainDispatcher.poll();
    }
    ASSERT_NE(texture->getTime(), loaded) << "no reload within 10 s";
    EXPECT_EQ(firstPixel(drawAndRead(*texture, Point(0, 0))), (Rgba{0, 0, 255, 255}));
    texture->bind();
    EXPECT_EQ(levelSize(1), Size(2, 2));
    EXPECT_EQ(firstPixel(levelPixels(1)), (Rgba{0, 0, 255, 255}));
    // A texture not yet uploaded takes the new picture at its upload.
    EXPECT_EQ(firstPixel(drawAndRead(*pending, Point(0, 0))), (Rgba{0, 255, 0, 255}));
}

class TextureManagerAtlasTest : public WithDrawPools<TextureManagerTest, DrawPoolType::FOREGROUND_MAP>
{
protected:
    // The texture recorded at the window's corner and replayed; the window's pixel at `at`.
    static Rgba drawnAt(const TexturePtr& texture, const Point& at)
    {
        g_drawPool.preDraw(DrawPoolType::FOREGROUND_MAP, [&] { g_drawPool.addTexturedPos(texture, 0, 0); });
        g_drawPool.draw();
        return windowPixel(at);
    }
};

// Most pictures are drawn from their copy in an atlas: a reload shows there
// too, at the new size when the picture changed it.
TEST_F(TextureManagerAtlasTest, LiveReloadShowsWhereTheAtlasDrawsTheTexture)
{
    write("tile.png", solidPng(8, 255, 0, 0));
    const TexturePtr texture = g_textures.getTexture("/tile");
    ASSERT_TRUE(texture);
    drawnAt(texture, Point(4, 4));
    EXPECT_EQ(drawnAt(texture, Point(4, 4)), (Rgba{255, 0, 0, 255}));
    ASSERT_NE(g_drawPool.getAtlases().getForegroundAtlas()->findRegion(texture->getId()), nullptr) << "drawn from the atlas";

    const struct
    {
        uint32_t side;
        Rgba colour;
    } reloads[] = {{8, {0, 0, 255, 255}}, {16, {0, 255, 0, 255}}};
    for (const auto& reload : reloads) {
        write("tile.png", solidPng(reload.side, reload.colour[0], reload.colour[1], reload.colour[2]));
        touchLater("tile.png");
        g_textures.reloadChangedTextures();
        const Point corner(static_cast<int>(reload.side) - 2, static_cast<int>(reload.side) - 2);
        // The frame after the reload, and the next one, drawn from the atlas again.
        EXPECT_EQ(drawnAt(texture, corner), reload.colour) << reload.side;
        EXPECT_EQ(drawnAt(texture, corner), reload.colour) << reload.side;
        EXPECT_NE(g_drawPool.getAtlases().getForegroundAtlas()->findRegion(texture->getId()), nullptr) << reload.side;
    }
}

// A filter change asked for on another thread reaches the atlases on the
// main thread; a replay in between must not hand the texture its old region
// back, which another texture of that size takes over afterwards.
TEST_F(TextureManagerAtlasTest, AFilterChangeFromAnotherThreadLeavesNoRegionBehind)
{
    write("a.png", solidPng(8, 255, 0, 0));
    write("b.png", solidPng(8, 0, 255, 0));
    const TexturePtr a = g_textures.getTexture("/a");
    ASSERT_TRUE(a);
    drawnAt(a, Point(4, 4));
    ASSERT_EQ(drawnAt(a, Point(4, 4)), (Rgba{255, 0, 0, 255}));

    std::thread([&] { a->setSmooth(true); }).join();
    EXPECT_EQ(drawnAt(a, Point(4, 4)), (Rgba{255, 0, 0, 255}));
    g_mainDispatcher.poll();

    const TexturePtr b = g_textures.getTexture("/b");
    ASSERT_TRUE(b);
    drawnAt(b, Point(4, 4));
    ASSERT_EQ(drawnAt(b, Point(4, 4)), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(drawnAt(a, Point(4, 4)), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(drawnAt(a, Point(4, 4)), (Rgba{255, 0, 0, 255}));
}

// A texture destroyed before its filter change reached the main thread
// names its new filter; its region goes back to the layers it lies in, so a
// texture of the other filter never reuses it.
TEST_F(TextureManagerAtlasTest, ARegionLeftUnderAChangedFilterReturnsToItsOwnLayers)
{
    write("a.png", solidPng(8, 255, 0, 0));
    write("c.png", solidPng(8, 0, 0, 255));
    TexturePtr a = g_textures.getTexture("/a");
    ASSERT_TRUE(a);
    drawnAt(a, Point(4, 4));
    ASSERT_EQ(drawnAt(a, Point(4, 4)), (Rgba{255, 0, 0, 255}));
    std::thread([&] { a->setSmooth(true); }).join();
    // Frames without it, so that the pool holds it no more either.
    for (int i = 0; i < 2; ++i) {
        g_drawPool.preDraw(DrawPoolType::FOREGROUND_MAP, [] {});
        g_drawPool.draw();
    }
    g_textures.clearCache();
    const std::weak_ptr<Texture> gone = a;
    a.reset();
    ASSERT_TRUE(gone.expired());
    g_mainDispatcher.poll();

    const TexturePtr c = g_textures.getTexture("/c", true);
    ASSERT_TRUE(c && c->isSmooth());
    drawnAt(c, Point(4, 4));
    EXPECT_EQ(drawnAt(c, Point(4, 4)), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(drawnAt(c, Point(4, 4)), (Rgba{0, 0, 255, 255}));
}

} // namespace
