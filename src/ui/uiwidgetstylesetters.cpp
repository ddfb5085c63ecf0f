// The members the base style keys set that have more to do than store.

#include <algorithm>
#include <string>

#include "events/eventdispatcher.h"
#include "graphics/texture.h"
#include "graphics/texturemanager.h"
#include "ui/uiwidget.h"

void UIWidget::setOpacity(float opacity) { m_opacity = std::clamp(opacity, 0.0f, 1.0f); }

void UIWidget::setIcon(const std::string& path)
{
    m_iconPath = path;
    // Loaded off the style application, so that a key never waits on a file.
    g_dispatcher.addEvent([self = static_self_cast(), path] {
        if (self->isDestroyed() || self->m_iconPath != path)
            return;
        self->m_icon = path.empty() ? nullptr : g_textures.getTexture(path);
        if (self->m_icon && !self->m_iconClipRect.isValid())
            self->m_iconClipRect = Rect(0, 0, self->m_icon->getSize().width(), self->m_icon->getSize().height());
        self->repaint();
    });
}

void UIWidget::setBorderWidth(int width)
{
    std::fill(std::begin(m_borderWidth), std::end(m_borderWidth), width);
    updateLayout();
}

void UIWidget::setBorderColor(const Color& color)
{
    std::fill(std::begin(m_borderColor), std::end(m_borderColor), color);
    updateLayout();
}

void UIWidget::setDrawOrder(Fw::DrawLayer layer, int order)
{
    m_drawOrders[layer] = static_cast<uint8_t>(std::clamp(order, 0, 4));
}
