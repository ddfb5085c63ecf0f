#include "ui/uimanager.h"

#include <memory>
#include <vector>

#include "core/global.h"
#include "core/stats.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/graphics.h"
#include "ui/uiwidget.h"

namespace
{
    Global<UIManager> s_ui;
}

constinit UIManager& g_ui = s_ui.object;

void UIManager::init()
{
    m_rootWidget = std::make_shared<UIWidget>();
    m_rootWidget->setId("root");

    // The widget report starts at the root and walks the children.
    g_stats.setWidgetInspector({
        [this] { return m_rootWidget.get(); },
        [](UIWidget* widget) {
            std::vector<UIWidget*> children;
            for (const UIWidgetPtr& child : widget->getChildren())
                children.push_back(child.get());
            return children;
        },
        [](UIWidget* widget) { return widget->getId(); },
        [](UIWidget* widget) { return widget->getSource(); },
        [](UIWidget* widget) { return static_cast<long>(widget->weak_from_this().use_count()); },
    });
}

void UIManager::terminate()
{
    g_stats.setWidgetInspector({});
    if (m_rootWidget)
        m_rootWidget->destroyChildren();
    m_rootWidget = nullptr;
    clearStyles();
}

void UIManager::resize(const Size& size)
{
    if (m_rootWidget)
        m_rootWidget->setRect(Rect(0, 0, size.width(), size.height()));
}

// The manager keeps no receivers, hovered or pressed widgets yet.
void UIManager::onWidgetDestroy(const UIWidgetPtr&) {}

// No widget takes input yet.
void UIManager::inputEvent(const InputEvent&) {}

void UIManager::render(DrawPoolType type)
{
    if (type != DrawPoolType::FOREGROUND)
        return;
    // The root has nothing to draw yet: the recording is empty but complete.
    const Size viewport = g_graphics.getViewportSize();
    g_drawPool.preDraw(DrawPoolType::FOREGROUND, nullptr, Rect(0, 0, viewport.width(), viewport.height()), Rect(),
                       Color::alpha);
}
