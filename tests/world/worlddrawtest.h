#pragma once

#include <functional>

#include "things/thingdrawtest.h"
#include "worldtest.h"

// Things of the synthetic set drawn through the interface pool into the
// window, with a dispatcher for the tasks attaching posts.
class WorldDrawBase : public ThingDrawBase
{
protected:
    void SetUp() override
    {
        ThingDrawBase::SetUp();
        initDispatcherOnce();
    }
    void TearDown() override
    {
        g_dispatcher.poll();
        ThingDrawBase::TearDown();
    }
    // The first frame builds the textures; GL takes them at their first draw.
    void drawFrames(const std::function<void()>& draw)
    {
        for (int frame = 0; frame < 2; ++frame) {
            drawFrame([&] {
                g_drawPool.addFilledRect(Rect(0, 0, m_window.width(), m_window.height()), Color(0, 0, 0));
                draw();
            });
        }
    }
};
