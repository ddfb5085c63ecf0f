// Fragments of HTML added under a widget of a document, and queries of the
// widget's node.

#include "ui/uiconstants.h"
#include "ui/uihtmldocumentaccess.h"
#include "ui/uiwidget.h"

UIWidgetPtr UIWidget::append(const std::string& html)
{
    if (!m_htmlNode)
        return nullptr;
    return htmlDocumentAccess().createWidgetFromHTML(html, static_self_cast(), m_htmlDocumentId);
}

UIWidgetPtr UIWidget::insert(int32_t index, const std::string& html)
{
    if (!m_htmlNode)
        return nullptr;
    m_insertIndex = index;
    const UIWidgetPtr widget = append(html);
    // A fragment that built nothing leaves no position for a later child.
    m_insertIndex = -1;
    return widget;
}

UIWidgetPtr UIWidget::html(const std::string& html)
{
    destroyChildren();
    return append(html);
}

UIWidgetPtr UIWidget::querySelector(const std::string& selectors)
{
    if (!m_htmlNode)
        return nullptr;
    return htmlDocumentAccess().querySelector(*m_htmlNode, selectors);
}

UIWidgetList UIWidget::querySelectorAll(const std::string& selectors)
{
    if (!m_htmlNode)
        return {};
    return htmlDocumentAccess().querySelectorAll(*m_htmlNode, selectors);
}

int UIWidget::remove(const std::string& selectors)
{
    const UIWidgetList found = querySelectorAll(selectors);
    for (const UIWidgetPtr& widget : found)
        widget->destroy();
    return static_cast<int>(found.size());
}

void UIWidget::addCreatedChild(const UIWidgetPtr& child)
{
    const int32_t index = m_insertIndex;
    m_insertIndex = -1;
    if (index >= 0)
        insertChild(index, child);
    else
        addChild(child);
}

void UIWidget::setConditionIf(bool condition)
{
    if (condition && m_display != DisplayType::None)
        return;
    if (!condition)
        m_savedDisplay = m_display;
    setDisplay(condition ? m_savedDisplay : DisplayType::None);
}

void UIWidget::setEdgeOffset(std::string_view edge, int pixels)
{
    setInset(edge, std::to_string(pixels) + "px");
    scheduleHtmlUpdate(PendingHtmlLayout);
    scheduleHtmlUpdate(PendingHtmlPlacement);
    updateLayout();
}
