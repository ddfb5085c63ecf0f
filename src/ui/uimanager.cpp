#include "ui/uimanager.h"

#include "graphics/drawpoolmanager.h"
#include "graphics/graphics.h"
#include "ui/uiwidget.h"

UIManager g_ui;

void UIManager::init()
{
    m_rootWidget = std::make_shared<UIWidget>();
    m_rootWidget->setId("root");
}

void UIManager::terminate()
{
    if (m_rootWidget)
        m_rootWidget->destroyChildren();
    m_rootWidget = nullptr;
}

void UIManager::resize(const Size& size)
{
    if (m_rootWidget)
        m_rootWidget->setRect(Rect(0, 0, size.width(), size.height()));
}

// No widget takes input yet.
void UIManager::inputEvent(const InputEvent&) {}

void UIManager::render(DrawPoolType type)
{
    if (type != DrawPoolType::FOREGROUND)
        return;
    // The root has nothing to draw yet: the recording is empty but complete.
    g_drawPool.record(DrawPoolType::FOREGROUND, nullptr);
}
