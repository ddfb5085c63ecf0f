// Queries of a document widget's node (fragments are built by g_html).

#include "dom/htmlnode.h"
#include "ui/uiconstants.h"
#include "ui/uiwidget.h"

// Gives null when the widget has no node or nothing matches.
UIWidgetPtr UIWidget::querySelector(const std::string& selectors)
{
    if (!m_htmlNode)
        return nullptr;
    const HtmlNodePtr found = m_htmlNode->querySelector(selectors);
    return found ? found->getWidget() : nullptr;
}

// Matching nodes that have no widget are left out, so the list holds no null entries.
UIWidgetList UIWidget::querySelectorAll(const std::string& selectors)
{
    if (!m_htmlNode)
        return {};
    UIWidgetList widgets;
    for (const HtmlNodePtr& found : m_htmlNode->querySelectorAll(selectors))
        if (found->getWidget())
            widgets.push_back(found->getWidget());
    return widgets;
}

int UIWidget::remove(const std::string& selectors)
{
    const UIWidgetList found = querySelectorAll(selectors);
    // A match inside an earlier one went with it.
    for (const UIWidgetPtr& widget : found)
        if (!widget->isDestroyed())
            widget->destroy();
    // Counts the matches, including those destroyed along with an outer one: a matched box with
    // one matched child inside gives 2.
    return static_cast<int>(found.size());
}

void UIWidget::addCreatedChild(const UIWidgetPtr& child)
{
    const int32_t index = m_insertIndex;
    // The index serves one child. It is cleared before the insertion, so a child created during
    // that call is appended instead.
    m_insertIndex = -1;
    if (index >= 0)
        insertChild(index, child);
    else
        addChild(child);
}

void UIWidget::setConditionIf(bool condition)
{
    // A widget that already shows keeps its present display; savedDisplay is not applied over it.
    if (condition && css().display != DisplayType::None)
        return;
    if (!condition)
        editCss().savedDisplay = editCss().display;
    setDisplay(condition ? css().savedDisplay : DisplayType::None);
}

void UIWidget::setEdgeOffset(std::string_view edge, int pixels)
{
    // The inset is handed over as CSS text, so 12 becomes "12px".
    setInset(edge, std::to_string(pixels) + "px");
    scheduleHtmlUpdate(PendingHtmlLayout);
    scheduleHtmlUpdate(PendingHtmlPlacement);
    updateLayout();
}
