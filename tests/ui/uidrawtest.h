#pragma once

#include "events/eventdispatcher.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/gltest.h"
#include "graphics/graphics.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

// Widgets under g_ui's root drawn on the test window: each frame records
// the user-interface pool from the root, composes it and reads it back.
class UIDrawTest : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        if (IsSkipped())
            return;
        initSmallDrawPools();
        m_window = g_graphics.getViewportSize();
        g_drawPool.get(DrawPoolType::FOREGROUND)->setFrameBufferSize(m_window);
        g_ui.init();
        g_ui.resize(m_window);
        root()->setRect(Rect(0, 0, m_window.width(), m_window.height()));
    }
    void TearDown() override
    {
        g_ui.terminate();
        g_dispatcher.poll();
    }

    static UIWidgetPtr root() { return g_ui.getRootWidget(); }

    void drawFrame()
    {
        g_dispatcher.poll();
        root()->repaint();
        g_ui.render(DrawPoolType::FOREGROUND);
        g_drawPool.draw();
    }

    // The window's pixel, opaque (the window keeps no alpha of its own).
    Rgba pixel(int x, int y) const
    {
        Rgba rgba = pixelAt(Point(x, y), m_window.height());
        rgba[3] = 255;
        return rgba;
    }

    Size m_window;
};
