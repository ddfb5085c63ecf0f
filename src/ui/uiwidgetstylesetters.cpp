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
    m_iconPart.edit().path = path;
    // Loaded off the style application, so that a key never waits on a file.
    g_dispatcher.addEvent([self = static_self_cast(), path] {
        if (self->isDestroyed() || self->m_iconPart.get().path != path)
            return;
        IconPart& icon = self->m_iconPart.edit();
        icon.texture = path.empty() ? nullptr : g_textures.getTexture(path);
        if (icon.texture && !icon.clip.isValid())
            icon.clip = Rect(0, 0, icon.texture->getSize().width(), icon.texture->getSize().height());
        self->repaint();
    });
}

void UIWidget::setBorderWidth(int width)
{
    std::fill_n(m_borderPart.edit().width, 4, width);
    updateLayout();
}

void UIWidget::setBorderColor(const Color& color)
{
    std::fill_n(m_borderPart.edit().color, 4, color);
    updateLayout();
}

void UIWidget::setDrawOrder(Fw::DrawLayer layer, int order)
{
    m_drawOrders[layer] = static_cast<uint8_t>(std::clamp(order, 0, 4));
}
