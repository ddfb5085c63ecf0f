/*
 * Answers questions about the widget tree by child number, id, position or state. Child numbers
 * start at 1, are kept in each child's m_childIndex and are turned into list slots by
 * getChildByIndex. Searches by position or state run from the back of the list, so the last child
 * wins where several match. The recursive ones look below a child before they consider the child
 * itself, and the widget a search starts from is not part of its own result.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/uiwidget.h"

bool UIWidget::hasChild(const UIWidgetPtr& child) const
{
    // A child of this list names this widget its parent (the tree sets the
    // parent right after the list); its number, when current, finds it at
    // once: adding many children costs no search each.
    if (!child || child->peekParent() != this)
        return false;
    // The number is a hint and is checked against the slot: number 3 has to find the child in slot
    // 2. A stale number falls through to the linear search, so a wrong hint costs time but not the
    // right answer.
    const int index = child->m_childIndex;
    if (index >= 1 && static_cast<size_t>(index) <= m_children.size() && m_children[static_cast<size_t>(index - 1)] == child)
        return true;
    return std::find(m_children.begin(), m_children.end(), child) != m_children.end();
}

// A null child asks for this widget's own number within its parent. A widget that is not a child
// of this one gives -1.
int UIWidget::getChildIndex(const UIWidgetPtr& child) const
{
    if (!child)
        return m_childIndex;
    return child->getParent().get() == this ? child->m_childIndex : -1;
}

UIWidgetPtr UIWidget::getRootParent()
{
    const UIWidgetPtr parent = getParent();
    return parent ? parent->getRootParent() : static_self_cast();
}

// Works on numbers alone, without searching the list, so it relies on m_childIndex being current.
// A stranger, null or the last child gives null.
UIWidgetPtr UIWidget::getChildAfter(const UIWidgetPtr& relative) const
{
    if (!relative || relative->getParent().get() != this)
        return nullptr;
    return relative->m_childIndex < getChildCount() ? getChildByIndex(relative->m_childIndex + 1) : nullptr;
}

UIWidgetPtr UIWidget::getChildBefore(const UIWidgetPtr& relative) const
{
    if (!relative || relative->getParent().get() != this)
        return nullptr;
    return relative->m_childIndex > 1 ? getChildByIndex(relative->m_childIndex - 1) : nullptr;
}

UIWidgetPtr UIWidget::getChildById(const std::string& id) const
{
    // Has to come first: the map is dereferenced right after it.
    mapChildIds();
    const auto it = m_childrenById->find(id);
    return it == m_childrenById->end() ? nullptr : it->second;
}

// Counts from 1, or from the end for negative numbers. With four children, -1 becomes 4 and finds
// the last, -4 becomes 1 and finds the first, while 0 becomes 5 and gives null like any other
// number out of range.
UIWidgetPtr UIWidget::getChildByIndex(int index) const
{
    const int count = getChildCount();
    if (index <= 0)
        index += count + 1;
    if (index < 1 || index > count)
        return nullptr;
    return m_children[static_cast<size_t>(index - 1)];
}

// Looks at direct children only, disabled and phantom ones included. A child that sticks out of
// the padding rectangle is not found by its outer part.
UIWidgetPtr UIWidget::getChildByPos(const Point& point) const
{
    if (!getPaddingRect().contains(point))
        return nullptr;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
        if ((*it)->isExplicitlyVisible() && (*it)->getRect().contains(point))
            return *it;
    return nullptr;
}

UIWidgetPtr UIWidget::getChildByState(int state) const
{
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
        if ((*it)->hasState(state))
            return *it;
    return nullptr;
}

// Measures to the centre of each visible child, not to its edge, so a large child that covers the
// point can lose to a small one beside it. A tie keeps the earlier child: from (0, 0), centres at
// (3, 4) and (5, 0) are both 5 away, and the first stays.
UIWidgetPtr UIWidget::getNearestChild(const Point& point) const
{
    UIWidgetPtr nearest;
    float best = std::numeric_limits<float>::max();
    for (const UIWidgetPtr& child : m_children) {
        if (!child->isExplicitlyVisible())
            continue;
        const Point center = child->getRect().center();
        const float distance = std::hypot(static_cast<float>(center.x - point.x), static_cast<float>(center.y - point.y));
        if (distance < best) {
            best = distance;
            nearest = child;
        }
    }
    return nearest;
}

UIWidgetPtr UIWidget::getNextWidget() const
{
    const UIWidgetPtr parent = getParent();
    return parent && m_childIndex < parent->getChildCount() ? parent->getChildByIndex(m_childIndex + 1) : nullptr;
}

UIWidgetPtr UIWidget::getPrevWidget() const
{
    const UIWidgetPtr parent = getParent();
    return parent && m_childIndex > 1 ? parent->getChildByIndex(m_childIndex - 1) : nullptr;
}

// Climbs one ancestor at a time and tests only the direct children of each, so cousins further
// down are not found. The nearest level with the id wins.
UIWidgetPtr UIWidget::backwardsGetWidgetById(const std::string& id)
{
    if (UIWidgetPtr widget = getChildById(id))
        return widget;
    const UIWidgetPtr parent = getParent();
    return parent ? parent->backwardsGetWidgetById(id) : nullptr;
}

// All direct children are tried before any of them is entered. After that the search goes depth
// first, so a deep match below the first child comes before a shallower one below the second.
UIWidgetPtr UIWidget::recursiveGetChildById(const std::string& id) const
{
    if (UIWidgetPtr widget = getChildById(id))
        return widget;
    for (const UIWidgetPtr& child : m_children)
        if (UIWidgetPtr widget = child->recursiveGetChildById(id))
            return widget;
    return nullptr;
}

UIWidgetPtr UIWidget::recursiveGetChildByPos(const Point& point, bool wantsPhantom) const
{
    // Only a clipping widget limits the search to its padding. Otherwise a descendant is found
    // even where it lies outside its parent's rectangle.
    if (isClipping() && !getPaddingRect().contains(point))
        return nullptr;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        const UIWidgetPtr& child = *it;
        if (!child->isExplicitlyVisible())
            continue;
        if (UIWidgetPtr found = child->recursiveGetChildByPos(point, wantsPhantom))
            return found;
        // Being phantom bars only the child itself: what lies below it has already been searched.
        if (child->getRect().contains(point) && (wantsPhantom || !child->isPhantom()))
            return child;
    }
    return nullptr;
}

UIWidgetPtr UIWidget::recursiveGetChildByState(int state, bool wantsPhantom) const
{
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        const UIWidgetPtr& child = *it;
        // A child without the state closes its whole branch, so a descendant that has the state is
        // found only if every widget between has it too.
        if (!child->hasState(state))
            continue;
        if (UIWidgetPtr found = child->recursiveGetChildByState(state, wantsPhantom))
            return found;
        if (wantsPhantom || !child->isPhantom())
            return child;
    }
    return nullptr;
}

// Descendants come before their parent and siblings keep their list order: a first child with one
// child of its own, followed by a second child, gives grandchild, first, second.
UIWidgetList UIWidget::recursiveGetChildren() const
{
    UIWidgetList widgets;
    for (const UIWidgetPtr& child : m_children) {
        UIWidgetList below = child->recursiveGetChildren();
        widgets.insert(widgets.end(), below.begin(), below.end());
        widgets.push_back(child);
    }
    return widgets;
}

UIWidgetList UIWidget::recursiveGetChildrenByPos(const Point& point) const
{
    return collectChildrenByPos(point, false);
}

UIWidgetList UIWidget::recursiveGetChildrenByMarginPos(const Point& point) const
{
    return collectChildrenByPos(point, true);
}

// The flag changes only the last test, between the margin rectangle and the plain one; clipping
// goes by the padding in both cases. A child that misses the point can still contribute
// descendants.
UIWidgetList UIWidget::collectChildrenByPos(const Point& point, bool margins) const
{
    UIWidgetList widgets;
    if (isClipping() && !getPaddingRect().contains(point))
        return widgets;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        const UIWidgetPtr& child = *it;
        if (!child->isExplicitlyVisible())
            continue;
        UIWidgetList below = child->collectChildrenByPos(point, margins);
        widgets.insert(widgets.end(), below.begin(), below.end());
        if ((margins ? child->getMarginRect() : child->getRect()).contains(point))
            widgets.push_back(child);
    }
    return widgets;
}

// Follows only branches whose widgets all have the state, and lists the deepest of them first.
UIWidgetList UIWidget::recursiveGetChildrenByState(int state) const
{
    UIWidgetList widgets;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        const UIWidgetPtr& child = *it;
        if (!child->hasState(state))
            continue;
        UIWidgetList below = child->recursiveGetChildrenByState(state);
        widgets.insert(widgets.end(), below.begin(), below.end());
        widgets.push_back(child);
    }
    return widgets;
}
