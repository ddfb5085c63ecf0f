/*
 * Hands the foreground pool a callback that draws the root widget, if there is one, along with a
 * rectangle covering the whole viewport.
 */
#include "graphics/drawpoolmanager.h"
#include "graphics/graphics.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

void UIManager::render(DrawPoolType type)
{
    if (type != DrawPoolType::FOREGROUND)
        return;
    const Size viewport = g_graphics.getViewportSize();
    g_drawPool.preDraw(
        DrawPoolType::FOREGROUND,
        [this] {
            if (m_rootWidget)
                m_rootWidget->draw(m_rootWidget->getRect(), DrawPoolType::FOREGROUND);
        },
        Rect(0, 0, viewport.width(), viewport.height()), Rect(), Color::alpha);
}
