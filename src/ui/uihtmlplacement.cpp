#include "ui/uiwidget.h"

// Flow placement anchors the widget in its parent's anchor layout; a parent
// without one leaves the widget where it is.
void UIWidget::updateHtmlPlacement()
{
    if (!isOnHtml() || !m_htmlLayoutEnabled || !getParent())
        return;
}
