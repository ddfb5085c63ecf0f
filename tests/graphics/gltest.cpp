/*
 * Opens one window with a GL context for the test process and gives the GL tests their helpers for
 * reading pixels back, moving the clock and preparing the draw pools. The suite set-up makes a
 * single attempt and leaves the result in s_ready, which the set-up of a test then checks. GL
 * counts rows from the bottom and the tests from the top, so the pixel readers turn the rows
 * round. Drawing that bypasses the painter has to bring the painter's record of GL state back into
 * line afterwards.
 */
#include "gltest.h"

#include <GL/glew.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "common/files.h"
#include "common/privatedisplay.h"
#include "common/tempdir.h"
#include "common/testwindow.h"
#include "core/clock.h"
#include "events/eventdispatcher.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/graphics.h"
#include "graphics/image.h"
#include "graphics/painter.h"
#include "graphics/shaderprogram.h"
#include "graphics/texture.h"
#include "graphics/texturematrices.h"
#include "platform/platformwindow.h"
#include "resources/resourcemanager.h"
#include "settings/configmanager.h"

namespace {

bool s_ready = false;

} // namespace

void GLTest::SetUpTestSuite()
{
    // GoogleTest calls this for every suite on the fixture, so the flag keeps the window to one
    // per process. It is set before the attempt, so a failed start is not tried again.
    static bool started = false;
    if (started)
        return;
    started = true;
    if (!openTestWindow([] { g_graphics.init(); }))
        return;
    g_graphics.resize(g_window.getSize());
    s_ready = g_graphics.isInitialized();
}

void GLTest::SetUp()
{
    const char* display = std::getenv("DISPLAY");
    // No display skips the test, while a display without a ready window fails it. Both return
    // before m_hasWindow is set, which keeps the derived fixtures from doing anything.
    if (!display || !*display)
        GTEST_SKIP() << "no X display";
    ASSERT_TRUE(s_ready) << "the window with its GL context did not open";
    g_clock.update();
    // GL can hold several error flags and clears one per call. With them emptied, a later error
    // comes from this test or its fixture.
    while (glGetError() != GL_NO_ERROR) {}
    m_hasWindow = true;
}

std::vector<uint8_t> GLTest::drawAndRead(Texture& texture, const Point& at)
{
    // Fixed-function drawing: no program, every channel written; the
    // painter's state comes back afterwards.
    ShaderProgram::release();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const Size window = g_window.getSize();
    glViewport(0, 0, window.width(), window.height());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, window.width(), window.height(), 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    texture.create();
    glEnable(GL_TEXTURE_2D);
    texture.bind();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    const Matrix3* matrix = g_textureMatrices.getMatrix(texture.getTransformMatrixId());
    const int w = texture.getWidth();
    const int h = texture.getHeight();
    glBegin(GL_QUADS);
    for (const Point corner : {Point(0, 0), Point(w, 0), Point(w, h), Point(0, h)}) {
        // The row vector (x, y, 1) times the matrix gives (u, v, 1).
        const float x = static_cast<float>(corner.x);
        const float y = static_cast<float>(corner.y);
        glTexCoord2f(x * (*matrix)(0, 0) + y * (*matrix)(1, 0) + (*matrix)(2, 0),
                     x * (*matrix)(0, 1) + y * (*matrix)(1, 1) + (*matrix)(2, 1));
        glVertex2f(static_cast<float>(at.x + corner.x), static_cast<float>(at.y + corner.y));
    }
    glEnd();
    glDisable(GL_TEXTURE_2D);

    std::vector<uint8_t> bottomUp(static_cast<size_t>(w) * h * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Reading starts at the lowest row: in a window 200 high, at.y 10 and h 20 give 170, which is
    // row 29 from the top. The loop below then puts the top row first.
    glReadPixels(at.x, window.height() - at.y - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<uint8_t> rows;
    for (int y = h - 1; y >= 0; --y)
        rows.insert(rows.end(), bottomUp.begin() + y * w * 4, bottomUp.begin() + (y + 1) * w * 4);
    // The calls above changed GL behind the painter, so its remembered texture has to go before
    // its state is applied again.
    g_painter.forgetBoundTexture();
    g_painter.refreshState();
    return rows;
}

void GLTest::passTime(int64_t millis)
{
    const int64_t until = g_clock.millis() + millis;
    while (g_clock.millis() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Without the update the clock would stand still and the loop would not end. The end is
        // counted from the last update, so with a clock 5 ms behind, 20 ms take about 15 ms of
        // sleep.
        g_clock.update();
    }
}

Size GLTest::levelSize(int level)
{
    GLint width = 0;
    GLint height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
    return Size(width, height);
}

std::vector<uint8_t> GLTest::levelPixels(int level)
{
    const Size size = levelSize(level);
    // glGetTexImage() writes the whole level without knowing the buffer's size, so the size has to
    // come from the same level: 8 × 4 needs 128 bytes.
    std::vector<uint8_t> pixels(static_cast<size_t>(size.width()) * size.height() * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

int GLTest::parameter(unsigned name)
{
    // Room for a single value: a parameter that GL answers with four, such as the border colour,
    // does not fit.
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

GLTest::Rgba GLTest::pixelAt(const Point& at, int targetHeight)
{
    std::array<uint8_t, 4> bytes{};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Point (19, 9) in a target 10 high is GL row 10 - 1 - 9 = 0; a wrong height would read
    // another row.
    glReadPixels(at.x, targetHeight - 1 - at.y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

GLTest::Rgba GLTest::windowPixel(const Point& at)
{
    Rgba rgba = pixelAt(at, g_graphics.getViewportSize().height());
    rgba[3] = 255;
    return rgba;
}

::testing::AssertionResult rgbaNear(const GLTest::Rgba& actual, const GLTest::Rgba& expected, int tolerance)
{
    for (size_t i = 0; i < 4; ++i) {
        // The limit is inclusive: with a tolerance of 3, 125 passes for 128 and 124 fails.
        if (std::abs(actual[i] - expected[i]) > tolerance) {
            return ::testing::AssertionFailure() << "(" << actual[0] << ", " << actual[1] << ", " << actual[2] << ", "
                                                 << actual[3] << ") is not (" << expected[0] << ", " << expected[1]
                                                 << ", " << expected[2] << ", " << expected[3] << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

void initSmallDrawPools()
{
    // The map pool stands for the whole set, so a second call does nothing.
    if (g_drawPool.get(DrawPoolType::MAP))
        return;
    TempDir dir("kvn-drawpools");
    writeFile(dir.path() / "config.ini", "[graphics]\nmapAtlasSize=256\nforegroundAtlasSize=512\n");
    g_resources.init("graphics_tests");
    g_resources.setWriteDir(dir.path().string());
    g_configs.loadGraphicsOptions();
    // The options have to be loaded before this and before the pools are made. Closing the
    // resource manager here lets the fixture that follows start its own.
    g_resources.terminate();
    g_drawPool.init(32);
}

void emptyPoolsBut(DrawPoolType kept)
{
    for (size_t i = 0; i < DrawPoolManager::PoolCount; ++i) {
        if (const auto type = static_cast<DrawPoolType>(i); type != kept)
            g_drawPool.preDraw(type, [] {});
    }
}

void passTime(int64_t millis)
{
    const int64_t until = g_clock.millis() + millis;
    while (g_clock.millis() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        g_clock.update();
    }
}

ImagePtr halvesImage(const Size& size, const Color& left, const Color& right)
{
    std::vector<uint8_t> rgba;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // The division gives an odd column to the right half: a width of 5 has 2 on the left
            // and 3 on the right.
            const Color& c = x < size.width() / 2 ? left : right;
            for (int shift = 0; shift < 32; shift += 8)
                rgba.push_back(static_cast<uint8_t>(c.rgba() >> shift));
        }
    }
    return std::make_shared<Image>(size, 4, rgba);
}
