#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "events/eventdispatcher.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/gltest.h"
#include "graphics/graphics.h"
#include "kzml/kzmldocument.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

// A style node of the tag with the keys in order.
inline KZMLNodePtr makeStyle(const std::string& tag, std::initializer_list<std::pair<const char*, std::string>> keys)
{
    KZMLNodePtr node = KZMLDocument::create();
    node->setTag(tag);
    for (const auto& [key, value] : keys)
        node->addChild(KZMLNode::create(key, value));
    return node;
}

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
        if (!hasWindow())
            return;
        g_ui.terminate();
        g_dispatcher.poll();
    }

    static UIWidgetPtr root() { return g_ui.getRootWidget(); }
    // A new widget of the class, a child of the root.
    template<typename W>
    static std::shared_ptr<W> addWidget()
    {
        auto widget = std::make_shared<W>();
        root()->addChild(widget);
        return widget;
    }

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
