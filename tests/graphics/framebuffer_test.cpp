/*
 * Checks off-screen frame buffers by painting them, drawing them into a second buffer or saving
 * them as a PNG, and comparing the pixels read back. Bindings nest like a stack: a release gives
 * the painter the target and size it had before the matching bind, so releases run in reverse
 * order. FrameBufferTest notes the window's size for that comparison, and ScreenshotTest adds a
 * resource manager on a temporary folder. Points count from the top, so pixelAt() needs the height
 * of the bound target.
 */
#include <GL/glew.h>

#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <thread>

#include "common/tempdir.h"
#include "events/eventdispatcher.h"
#include "gltest.h"
#include "graphics/framebuffer.h"
#include "graphics/image.h"
#include "graphics/painter.h"
#include "graphics/screenshot.h"
#include "graphics/texture.h"
#include "common/logcapture.h"
#include "resources/resourcemanager.h"

namespace {

using ::testing::HasSubstr;

// Asks GL rather than the painter. 0 is the window's own framebuffer; the result is signed, hence
// the GLuint casts where it is compared with getId().
GLint boundFramebuffer()
{
    GLint fbo = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
    return fbo;
}

// A buffer whose top half is red and bottom half blue, left quarter green.
FrameBufferPtr markedBuffer(const Size& size)
{
    auto buffer = std::make_shared<FrameBuffer>();
    buffer->resize(size);
    buffer->bind();
    const int w = size.width();
    const int h = size.height();
    g_painter.clearRect(Color::red, Rect(0, 0, w, h / 2));
    g_painter.clearRect(Color::blue, Rect(0, h / 2, w, h - h / 2));
    // Green goes last because it overlies both halves. On 16 × 8 it takes columns 0 to 3, leaving
    // red in the top right corner and blue in the bottom right, so a flip on either axis changes a
    // corner.
    g_painter.clearRect(Color::green, Rect(0, 0, w / 4, h));
    buffer->release();
    return buffer;
}

class FrameBufferTest : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // A skip or failed assertion in GLTest::SetUp() returns from that function alone, so the
        // fixture has to ask before it touches the painter.
        if (!hasWindow())
            return;
        g_painter.resetState();
        m_window = g_painter.getResolution();
    }
    void TearDown() override
    {
        if (!hasWindow())
            return;
        g_painter.resetState();
        ShaderProgram::release();
    }

    Size m_window;
};

TEST_F(FrameBufferTest, ResizingToTheSameSizeKeepsTheTexture)
{
    FrameBuffer buffer;
    EXPECT_NE(buffer.getId(), 0u);
    EXPECT_TRUE(buffer.resize(Size(16, 8)));
    // Holding the pointer keeps the first texture alive, so a replacement can't get the same
    // address and the comparisons below tell the two apart.
    const TexturePtr texture = buffer.getTexture();
    EXPECT_EQ(buffer.getSize(), Size(16, 8));
    EXPECT_TRUE(texture->isUpsideDown());
    EXPECT_TRUE(texture->isSmooth());
    EXPECT_FALSE(buffer.resize(Size(16, 8)));
    EXPECT_EQ(buffer.getTexture(), texture);
    EXPECT_TRUE(buffer.resize(Size(8, 8)));
    EXPECT_NE(buffer.getTexture(), texture);
    // The changed smoothing makes the buffer invalid, so the next resize() builds a texture again
    // and returns true although the size is still 8 × 8.
    buffer.setSmooth(false);
    EXPECT_FALSE(buffer.isValid());
    EXPECT_TRUE(buffer.resize(Size(8, 8)));
    EXPECT_FALSE(buffer.getTexture()->isSmooth());
    EXPECT_EQ(boundFramebuffer(), 0);
}

TEST_F(FrameBufferTest, BindingFillsWithTheBackgroundAndNestedBindingsRestoreTheWindow)
{
    auto outer = std::make_shared<FrameBuffer>();
    outer->resize(Size(20, 10));
    auto inner = std::make_shared<FrameBuffer>();
    inner->resize(Size(6, 4));
    // An opaque background is drawn as a quad, a transparent one cleared.
    outer->prepare(Rect(), Rect(), Color(0, 128, 255, 255));
    outer->bind();
    EXPECT_EQ(GLuint(boundFramebuffer()), outer->getId());
    EXPECT_EQ(g_painter.getResolution(), Size(20, 10));
    EXPECT_TRUE(rgbaNear(pixelAt(Point(19, 9), 10), {0, 128, 255, 255}));

    // No background was given to the inner buffer, so it starts transparent. Its release must
    // bring back the outer buffer with 20 × 10, not the window.
    inner->bind();
    EXPECT_EQ(GLuint(boundFramebuffer()), inner->getId());
    EXPECT_EQ(g_painter.getResolution(), Size(6, 4));
    EXPECT_TRUE(rgbaNear(pixelAt(Point(0, 0), 4), {0, 0, 0, 0}));
    inner->release();
    EXPECT_EQ(GLuint(boundFramebuffer()), outer->getId());
    EXPECT_EQ(g_painter.getResolution(), Size(20, 10));
    outer->release();
    EXPECT_EQ(boundFramebuffer(), 0);
    EXPECT_EQ(g_painter.getResolution(), m_window);
    EXPECT_EQ(g_painter.getProjectionMatrix(), Painter::calculateProjectionMatrix(m_window));
}

// Before the window's first frame the painter has no size: a buffer bound
// and released then gives that back without a GL error.
TEST_F(FrameBufferTest, ABufferUsedBeforeTheFirstFrameLeavesNoGLError)
{
    g_painter.setResolution(Size(-1, -1), IdentityMatrix);
    auto buffer = std::make_shared<FrameBuffer>();
    buffer->resize(Size(8, 8));
    buffer->bind();
    buffer->release();
    EXPECT_EQ(g_painter.getResolution(), Size(-1, -1));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The painter outlives the test, and the next set-up reads its window size from it.
    g_painter.setResolution(m_window, IdentityMatrix);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

struct FlipCase
{
    // Becomes part of the test's name, so it has to be unique and made of letters or digits.
    const char* name;
    uint8_t flipMode;
    // Colours at the destination's top left and bottom right.
    GLTest::Rgba topLeft;
    GLTest::Rgba bottomRight;
};

void PrintTo(const FlipCase& flip, std::ostream* os)
{
    *os << flip.name;
}

class FrameBufferFlipTest : public FrameBufferTest, public ::testing::WithParamInterface<FlipCase>
{};

TEST_P(FrameBufferFlipTest, DrawsTheWholeBufferMirroredAsAsked)
{
    const FlipCase& flip = GetParam();
    const FrameBufferPtr marked = markedBuffer(Size(16, 8));
    FrameBuffer screen;
    screen.resize(Size(40, 30));
    screen.bind();
    // Twice the size, at an offset: one source pixel is a 2 × 2 block.
    marked->draw(Rect(4, 6, 32, 16), flip.flipMode);
    // The copy covers columns 4 to 35 and rows 6 to 21. The first two probes are its outer
    // corners, the other two lie just past them, where the target stays transparent. Flipped
    // horizontally, the red top right corner arrives at (4, 6) and the green bottom left one at
    // (35, 21).
    EXPECT_TRUE(rgbaNear(pixelAt(Point(4, 6), 30), flip.topLeft));
    EXPECT_TRUE(rgbaNear(pixelAt(Point(35, 21), 30), flip.bottomRight));
    EXPECT_TRUE(rgbaNear(pixelAt(Point(3, 6), 30), {0, 0, 0, 0}));
    EXPECT_TRUE(rgbaNear(pixelAt(Point(36, 22), 30), {0, 0, 0, 0}));
    screen.release();
}

INSTANTIATE_TEST_SUITE_P(
    FrameBuffer, FrameBufferFlipTest,
    ::testing::Values(FlipCase{"None", FrameBuffer::FlipNone, {0, 255, 0, 255}, {0, 0, 255, 255}},
                      FlipCase{"Horizontal", FrameBuffer::FlipHorizontal, {255, 0, 0, 255}, {0, 255, 0, 255}},
                      FlipCase{"Vertical", FrameBuffer::FlipVertical, {0, 255, 0, 255}, {255, 0, 0, 255}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameBufferTest, AnUnchangedBufferDrawnTwiceRebuildsNothing)
{
    const FrameBufferPtr marked = markedBuffer(Size(8, 8));
    FrameBuffer screen;
    screen.resize(Size(8, 8));
    screen.bind();
    marked->prepare(Rect(), Rect(), Color::alpha);
    marked->draw();
    EXPECT_TRUE(rgbaNear(pixelAt(Point(7, 7), 8), {0, 0, 255, 255}));
    // Wiping the target makes the next check see the second draw and not what the first one left.
    g_painter.clear(Color::alpha);
    marked->draw();
    EXPECT_TRUE(rgbaNear(pixelAt(Point(7, 0), 8), {255, 0, 0, 255}));
    screen.release();
}

// A smooth buffer copied pixel for pixel gives every pixel as it is (it is
// sampled at the texels' centres); drawn larger it still blends neighbours,
// and copied again afterwards it is exact again.
TEST_F(FrameBufferTest, ASmoothBufferCopiesExactlyAtItsSizeAndBlendsWhenScaled)
{
    auto stripes = std::make_shared<FrameBuffer>();
    stripes->resize(Size(8, 4));
    stripes->bind();
    for (int x = 0; x < 8; ++x)
        g_painter.clearRect(x % 2 == 0 ? Color::red : Color::blue, Rect(x, 0, 1, 4));
    stripes->release();
    ASSERT_TRUE(stripes->isSmooth());

    FrameBuffer screen;
    screen.resize(Size(30, 20));
    screen.bind();
    const auto expectExactCopy = [&](const Point& at) {
        g_painter.clear(Color::alpha);
        stripes->draw(Rect(at, Size(8, 4)));
        for (int x = 0; x < 8; ++x) {
            const GLTest::Rgba stripe = x % 2 == 0 ? GLTest::Rgba{255, 0, 0, 255} : GLTest::Rgba{0, 0, 255, 255};
            EXPECT_TRUE(rgbaNear(pixelAt(at + Point(x, 1), 20), stripe, 1)) << "column " << x;
        }
    };
    expectExactCopy(Point(3, 2));

    g_painter.clear(Color::alpha);
    stripes->draw(Rect(3, 2, 16, 8));
    // Column 4 is the copy's second: its centre falls at source position 1.5 / 2 = 0.75, between
    // the texel centres 0.5 (red) and 1.5 (blue). That mixes about 191 of red with 64 of blue;
    // unblended, one of them would be 0.
    const GLTest::Rgba blended = pixelAt(Point(4, 4), 20);
    EXPECT_GT(blended[0], 40);
    EXPECT_GT(blended[2], 40);

    expectExactCopy(Point(11, 9));
    screen.release();
    EXPECT_TRUE(stripes->isSmooth());
}

class ScreenshotTest : public FrameBufferTest
{
protected:
    void SetUp() override
    {
        FrameBufferTest::SetUp();
        if (!hasWindow())
            return;
        g_resources.init("graphics_tests");
        // One folder is both write directory and search path, so a saved file can be loaded by the
        // same name.
        ASSERT_TRUE(g_resources.setWriteDir(m_dir.path().string()));
        ASSERT_TRUE(g_resources.addSearchPath(m_dir.path().string()));
    }
    void TearDown() override
    {
        if (!hasWindow())
            return;
        g_resources.terminate();
        FrameBufferTest::TearDown();
    }

    TempDir m_dir;
};

TEST_F(ScreenshotTest, AMapScreenshotLeavesOutItsBordersAndIsOpaque)
{
    // 48 × 36 with x = y = 12: columns 4 to 39 and, from the top, rows 4 to 27.
    const FrameBufferPtr buffer = std::make_shared<FrameBuffer>();
    buffer->resize(Size(48, 36));
    buffer->bind();
    g_painter.clearRect(Color(10, 20, 30, 0), Rect(0, 0, 48, 36));
    // Transparent in the buffer; the saved image is opaque.
    g_painter.clearRect(Color(255, 0, 0, 0), Rect::fromEdges(4, 4, 39, 27));
    g_painter.clearRect(Color::blue, Rect::fromEdges(4, 27, 39, 27));
    buffer->release();

    // The GL context is current on the test's thread, so the request from another thread is
    // carried out by the main dispatcher's poll here. The join has to come before the poll, and
    // the wait for the save before the file is loaded.
    std::thread([&] { buffer->doScreenshot("/map.png", 12, 12); }).join();
    g_mainDispatcher.poll();
    waitScreenshotSaves();
    const ImagePtr image = Image::loadFile("/map.png");
    ASSERT_TRUE(image);
    ASSERT_EQ(image->getSize(), Size(36, 24));
    const auto pixel = [&](int x, int y) {
        // Rows are 36 pixels of 4 bytes: pixel (35, 22) starts at (22 * 36 + 35) * 4 = 3308.
        const uint8_t* p = image->getPixelData() + (y * 36 + x) * 4;
        return GLTest::Rgba{p[0], p[1], p[2], p[3]};
    };
    EXPECT_TRUE(rgbaNear(pixel(0, 0), {255, 0, 0, 255}));
    EXPECT_TRUE(rgbaNear(pixel(35, 22), {255, 0, 0, 255}));
    EXPECT_TRUE(rgbaNear(pixel(0, 23), {0, 0, 255, 255}));
}

TEST_F(ScreenshotTest, AScreenshotThatCannotBeSavedIsLoggedAndAnEmptyNameDoesNothing)
{
    const FrameBufferPtr buffer = std::make_shared<FrameBuffer>();
    buffer->resize(Size(8, 8));
    LogCapture log;
    buffer->doScreenshot("", 0, 0);
    buffer->doScreenshot("/missing/folder/map.png", 0, 0);
    waitScreenshotSaves();
    // One matching line for two calls: the missing folder is reported, the empty name is not.
    EXPECT_THAT(log.lines(), ::testing::Contains(HasSubstr("ERROR: Can't do map screenshot: ")).Times(1));
}

} // namespace
