/*
 * Prepares a window test with the synthetic set loaded and gives it drawFrame, which queues the
 * draws for the whole window and then draws the pool. The temporary folder must be a search path
 * and the version set before the files are loaded. TearDown goes the other way: sprites and types
 * first, the resource manager last.
 */
#pragma once

#include <functional>

#include "common/assetgen.h"
#include "common/tempdir.h"
#include "features/gamefeatures.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/gltest.h"
#include "graphics/graphics.h"
#include "resources/resourcemanager.h"
#include "things/spritemanager.h"
#include "things/thingtypemanager.h"

// The synthetic set, drawn through the interface pool
// into the window.
class ThingDrawBase : public GLTest
{
protected:
    void SetUp() override
    {
        g_resources.init("things_tests");
        ASSERT_TRUE(g_resources.addSearchPath(m_dir.path().string()));
        assetgen::SyntheticSet::useVersion();
        g_things.init();
        assetgen::writeSyntheticSet(m_dir.path().string());
        ASSERT_TRUE(g_things.loadDat("things"));
        ASSERT_TRUE(g_sprites.loadSpr("things"));
        m_window = g_graphics.getViewportSize();
        // With the buffer as large as the window, a draw at a point lands on the same window
        // pixel.
        g_drawPool.get(DrawPoolType::FOREGROUND)->setFrameBufferSize(m_window);
    }
    void TearDown() override
    {
        if (!hasWindow())
            return;
        g_sprites.unload();
        g_things.terminate();
        g_gameFeatures.setClientVersion(0);
        g_resources.terminate();
    }
    void drawFrame(const std::function<void()>& draw)
    {
        g_drawPool.preDraw(DrawPoolType::FOREGROUND, draw, Rect(0, 0, m_window.width(), m_window.height()), Rect(),
                           Color::alpha);
        g_drawPool.draw();
    }

    TempDir m_dir;
    Size m_window;
};

