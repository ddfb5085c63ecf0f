#include <functional>
#include <vector>

#include "gltest.h"
#include "graphics/coordsbuffer.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/framebuffer.h"
#include "graphics/graphics.h"
#include "graphics/painter.h"

namespace {

class ClippedDrawTest : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        initSmallDrawPools();
    }
    void TearDown() override { emptyPoolsBut(DrawPoolType::LAST); }
    // The pixels of a rectangle of the bound target, counted from its top,
    // that are not `inside` within the clip and not `outside` around it.
    struct Misses
    {
        int lost = 0;
        int spilt = 0;
    };
    static Misses clipMisses(const Rect& area, const Rect& clip, int targetHeight, const Rgba& inside,
                             const Rgba& outside)
    {
        Misses misses;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                Rgba pixel = pixelAt(Point(x, y), targetHeight);
                pixel[3] = 255;
                if (clip.contains(Point(x, y)))
                    misses.lost += !rgbaNear(pixel, inside);
                else
                    misses.spilt += !rgbaNear(pixel, outside);
            }
        }
        return misses;
    }
};

// Clipped draws straight into the window and inside the window-sized user
// interface buffer show the same whole clipped area, also when a temporary
// buffer of another size drawn under the same clip comes between them.
TEST_F(ClippedDrawTest, ClippedFillsShowWholeInTheWindowAsInABuffer)
{
    const Size window = g_graphics.getViewportSize();
    const Rect whole(0, 0, window.width(), window.height());
    g_drawPool.get(DrawPoolType::FOREGROUND)->setFrameBufferSize(window);
    const Rect clip(20, 20, 60, 50);
    const struct
    {
        const char* name;
        std::function<void()> record;
    } cases[] = {
        {"one clipped fill",
         [&] {
             g_drawPool.setClipRect(clip);
             g_drawPool.addFilledRect(Rect(0, 0, 200, 200), Color::blue);
         }},
        {"fills of two clips",
         [&] {
             g_drawPool.setClipRect(Rect(20, 20, 20, 20));
             g_drawPool.addFilledRect(Rect(0, 0, 100, 100), Color::blue);
             g_drawPool.setClipRect(clip);
             g_drawPool.addFilledRect(Rect(0, 0, 200, 200), Color::blue);
         }},
        {"a clipped fill after a small buffer drawn under the same clip",
         [&] {
             g_drawPool.setClipRect(clip);
             g_drawPool.bindFrameBuffer(Size(32, 32));
             g_drawPool.setClipRect(clip);
             g_drawPool.addFilledRect(Rect(0, 0, 32, 32), Color::blue);
             g_drawPool.releaseFrameBuffer(Rect(20, 20, 32, 32));
             g_drawPool.addFilledRect(Rect(0, 0, 200, 200), Color::blue);
         }},
    };
    const DrawPoolType targets[] = {DrawPoolType::CREATURE_INFORMATION, DrawPoolType::FOREGROUND};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const DrawPoolType target : targets) {
            SCOPED_TRACE(target == DrawPoolType::FOREGROUND ? "in the buffer" : "in the window");
            emptyPoolsBut(target);
            if (target == DrawPoolType::FOREGROUND)
                g_drawPool.preDraw(target, c.record, whole, Rect(), Color::alpha);
            else
                g_drawPool.preDraw(target, c.record);
            g_drawPool.draw();
            const Misses misses =
                clipMisses(Rect(0, 0, 120, 120), clip, window.height(), {0, 0, 255, 255}, {0, 0, 0, 255});
            EXPECT_EQ(misses.lost, 0) << "pixels of the clip left out";
            EXPECT_EQ(misses.spilt, 0) << "pixels drawn outside the clip";
        }
    }
}

// The clip rectangle holds its place on the target bound now: one kept
// while a frame buffer of another height is bound, and again when it is
// released, cuts the same pixels there as set anew.
TEST_F(ClippedDrawTest, AClipKeptAcrossAFrameBufferOfAnotherSizeCutsTheSamePixels)
{
    const Size window = g_graphics.getViewportSize();
    g_painter.setResolution(window, IdentityMatrix);
    g_painter.resetState();
    g_painter.clear(Color::black);
    const Rect clip(8, 6, 20, 10);
    CoordsBuffer everything;
    everything.addRect(Rect(0, 0, 64, 64));
    g_painter.setClipRect(clip);

    FrameBuffer buffer;
    buffer.resize(Size(48, 40));
    buffer.bind();
    g_painter.clear(Color::black);
    g_painter.setColor(Color::green);
    g_painter.drawCoords(everything);
    const Misses inBuffer = clipMisses(Rect(0, 0, 48, 40), clip, 40, {0, 255, 0, 255}, {0, 0, 0, 255});
    EXPECT_EQ(inBuffer.lost, 0) << "in the buffer";
    EXPECT_EQ(inBuffer.spilt, 0) << "in the buffer";
    buffer.release();

    g_painter.setColor(Color::blue);
    g_painter.drawCoords(everything);
    const Misses inWindow =
        clipMisses(Rect(0, 0, 64, 64), clip, window.height(), {0, 0, 255, 255}, {0, 0, 0, 255});
    EXPECT_EQ(inWindow.lost, 0) << "in the window";
    EXPECT_EQ(inWindow.spilt, 0) << "in the window";
    g_painter.resetState();
}

} // namespace
