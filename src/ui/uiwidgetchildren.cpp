/*
 * Reads of a widget's children fall back to one shared empty list, while the changing calls go
 * through edit(), which makes the real list on first use.
 */
#include "ui/uiwidgetchildren.h"

#include <algorithm>
#include <utility>

const UIWidgetChildren::List& UIWidgetChildren::noChildren()
{
    static const List s_none;
    return s_none;
}

UIWidgetChildren::List& UIWidgetChildren::edit()
{
    if (!m_list)
        m_list = std::make_unique<List>();
    return *m_list;
}

size_t UIWidgetChildren::find(const UIWidgetPtr& child) const
{
    const List& children = list();
    const auto it = std::find(children.begin(), children.end(), child);
    return it == children.end() ? NotFound : static_cast<size_t>(it - children.begin());
}

void UIWidgetChildren::insert(size_t index, const UIWidgetPtr& child)
{
    List& children = edit();
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(index), child);
}

// Uses the list without making one, so index must be the position of an existing child.
void UIWidgetChildren::erase(size_t index) { m_list->erase(m_list->begin() + static_cast<std::ptrdiff_t>(index)); }

UIWidgetChildren::List UIWidgetChildren::take()
{
    if (!m_list)
        return {};
    // A moved-from deque has no promised content, so clear() makes it surely empty; the allocation
    // stays for later children.
    List children = std::move(*m_list);
    m_list->clear();
    return children;
}
