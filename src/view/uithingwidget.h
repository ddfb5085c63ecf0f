#pragma once

#include <algorithm>
#include <memory>
#include <string>

#include "features/gameconfig.h"
#include "view/uigamewidget.h"

// A game widget that shows one thing of type T it holds: the shader name
// goes on the thing, never on the widget, and is kept for a thing made
// later. The plain drawing puts the thing's first frame into the padding
// rectangle between the decorations.
template<class T>
class UIThingWidget : public UIGameWidget
{
public:
    // Draggable from the start; no Lua sees a widget under construction.
    UIThingWidget() { setProp(PropDraggable, true, false); }

    void setVirtual(bool isVirtual) { m_virtual = isVirtual; }
    bool isVirtual() const { return m_virtual; }

    void setShader(const std::string& name) override
    {
        m_shaderName = name;
        if (m_thing)
            m_thing->setShader(name);
    }
    bool hasShader() const override { return m_thing && m_thing->getShaderId() != 0; }

    void drawSelf(DrawPoolType drawPane) override
    {
        if (drawPane != DrawPoolType::FOREGROUND)
            return;
        const Rect& rect = getRect();
        drawDecorationsBelow(rect);
        if (m_visible && m_thing)
            drawThingPicture(*m_thing, std::max<int>(g_gameConfig.getSpriteSize(), m_thing->getExactSize()));
        drawDecorationsAbove(rect);
    }

protected:
    // The thing of `id`, made when there is none, with the shader name on it.
    void useId(int id)
    {
        if (id == 0) {
            m_thing = nullptr;
            return;
        }
        if (!m_thing)
            m_thing = T::create(0);
        m_thing->setId(static_cast<uint32_t>(id));
        m_thing->setShader(m_shaderName);
    }
    int thingId() const { return m_thing ? static_cast<int>(m_thing->getId()) : 0; }

    std::string m_shaderName;
    std::shared_ptr<T> m_thing;
    bool m_virtual{false};
    bool m_visible{true};
};
