#pragma once

#include <functional>

#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/gltest.h"
#include "graphics/graphics.h"

// Widget drawing on the test window: a frame whose user-interface pool is
// what `draw` records, composed on the window, its pixels read back.
class UIDrawTest : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        if (IsSkipped())
            return;
        initSmallDrawPools();
        g_drawPool.get(DrawPoolType::FOREGROUND)->setFrameBufferSize(g_graphics.getViewportSize());
    }

    static void drawFrame(const std::function<void()>& draw)
    {
        const Size window = g_graphics.getViewportSize();
        g_drawPool.get(DrawPoolType::FOREGROUND)->repaint();
        g_drawPool.preDraw(DrawPoolType::FOREGROUND, draw, Rect(0, 0, window.width(), window.height()), Rect(),
                           Color::alpha);
        g_drawPool.draw();
    }

    // The window's pixel, opaque (the window keeps no alpha of its own).
    static Rgba pixel(int x, int y)
    {
        Rgba rgba = pixelAt(Point(x, y), g_graphics.getViewportSize().height());
        rgba[3] = 255;
        return rgba;
    }
};
