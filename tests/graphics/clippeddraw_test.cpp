#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "gltest.h"
#include "graphics/coordsbuffer.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/framebuffer.h"
#include "graphics/glcallcounter.h"
#include "graphics/graphics.h"
#include "graphics/painter.h"
#include "graphics/texture.h"

namespace {

class ClippedDrawTest : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        if (!hasWindow())
            return;
        initSmallDrawPools();
    }
    void TearDown() override
    {
        if (!hasWindow())
            return;
        emptyPoolsBut(DrawPoolType::LAST);
    }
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

// Clipped draws show the same whole clipped area straight in the window
// (a pool without a buffer, and the user interface's few draws laid
// straight onto it) as inside the window-sized user interface buffer, also
// when a temporary buffer of another size drawn under the same clip comes
// between them.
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
        // Whether the user interface's frame of it goes straight onto the window.
        bool straight;
    } cases[] = {
        {"one clipped fill",
         [&] {
             g_drawPool.setClipRect(clip);
             g_drawPool.addFilledRect(Rect(0, 0, 200, 200), Color::blue);
         },
         true},
        {"fills of two clips",
         [&] {
             g_drawPool.setClipRect(Rect(20, 20, 20, 20));
             g_drawPool.addFilledRect(Rect(0, 0, 100, 100), Color::blue);
             g_drawPool.setClipRect(clip);
             g_drawPool.addFilledRect(Rect(0, 0, 200, 200), Color::blue);
         },
         true},
        {"a clipped fill after a small buffer drawn under the same clip",
         [&] {
             g_drawPool.setClipRect(clip);
             g_drawPool.bindFrameBuffer(Size(32, 32));
             g_drawPool.setClipRect(clip);
             g_drawPool.addFilledRect(Rect(0, 0, 32, 32), Color::blue);
             g_drawPool.releaseFrameBuffer(Rect(20, 20, 32, 32));
             g_drawPool.addFilledRect(Rect(0, 0, 200, 200), Color::blue);
         },
         false},
    };
    // A window of transparent texture makes the frame too costly to go
    // straight onto the screen: it is drawn into the buffer and composed.
    const auto clear = std::make_shared<Texture>(halvesImage(Size(2, 2), Color::alpha, Color::alpha));
    const auto throughTheBuffer = [&](const std::function<void()>& record) {
        return [&] {
            g_drawPool.addTexturedRect(whole, clear, Rect(0, 0, 2, 2));
            record();
        };
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint64_t windowDraws = 0;
        for (const char* target : {"in the window", "straight onto the window", "in the buffer"}) {
            SCOPED_TRACE(target);
            const std::string_view to = target;
            emptyPoolsBut(to == "in the window" ? DrawPoolType::CREATURE_INFORMATION : DrawPoolType::FOREGROUND);
            if (to == "in the window")
                g_drawPool.preDraw(DrawPoolType::CREATURE_INFORMATION, c.record);
            else
                g_drawPool.preDraw(DrawPoolType::FOREGROUND,
                                   to == "in the buffer" ? throughTheBuffer(c.record) : c.record, whole, Rect(),
                                   Color::alpha);
            g_drawPool.draw();
            // The draw calls of one replay: the layer composed from its buffer is one.
            const uint64_t before = g_glCalls.drawCalls;
            g_drawPool.drawPool(to == "in the window" ? DrawPoolType::CREATURE_INFORMATION : DrawPoolType::FOREGROUND);
            const uint64_t draws = g_glCalls.drawCalls - before;
            if (to == "in the window")
                windowDraws = draws;
            else
                EXPECT_EQ(draws, to == "in the buffer" || !c.straight ? 1u : windowDraws);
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
    const Misses inWindow = clipMisses(Rect(0, 0, 64, 64), clip, window.height(), {0, 0, 255, 255}, {0, 0, 0, 255});
    EXPECT_EQ(inWindow.lost, 0) << "in the window";
    EXPECT_EQ(inWindow.spilt, 0) << "in the window";
    g_painter.resetState();
}

} // namespace
