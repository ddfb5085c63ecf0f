// Children found by the name of their style.

#include <string>

#include "kzml/kzmlnode.h"
#include "ui/uiwidget.h"

// False without a style; the tag must match exactly, case included.
bool UIWidget::hasStyleName(const std::string& styleName) const { return m_style && m_style->tag() == styleName; }

// Searches the direct children from the last, so the later of two matches wins; null when there is
// none.
UIWidgetPtr UIWidget::getChildByStyleName(const std::string& styleName) const
{
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
        if ((*it)->hasStyleName(styleName))
            return *it;
    return nullptr;
}

UIWidgetList UIWidget::recursiveGetChildrenByStyleName(const std::string& styleName) const
{
    UIWidgetList widgets;
    for (const UIWidgetPtr& child : m_children) {
        if (child->hasStyleName(styleName))
            widgets.push_back(child);
        // Descends whether or not the child itself matched, which lists each match before those
        // below it.
        UIWidgetList below = child->recursiveGetChildrenByStyleName(styleName);
        widgets.insert(widgets.end(), below.begin(), below.end());
    }
    return widgets;
}
