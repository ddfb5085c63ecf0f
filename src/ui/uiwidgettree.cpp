/*
 * Keeps the widget tree consistent: the child list, the numbers and ids of the children, their
 * links back, focus, locks and teardown. addChild and setParent call each other, and each first
 * checks what the other has done, so a move can start from either. Focus, enable and destroy
 * handlers run in the middle of these operations and may change the tree, which is why references
 * are held and lists are copied or searched again. destroy detaches one widget from its parent,
 * then internalDestroy takes down everything below it.
 */
#include <algorithm>

#include "core/logger.h"
#include "lua/luacalls.h"
#include "lua/luainterface.h"
#include "ui/uianchorlayout.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

// Positions count from 0 and `to` is excluded, while the stored index counts from 1: from 2 to 4
// gives the children at positions 2 and 3 the indexes 3 and 4. An end beyond the list is cut to
// its size.
void UIWidget::renumberChildren(size_t from, size_t to)
{
    to = std::min(to, m_children.size());
    for (size_t i = from; i < to; ++i)
        m_children[i]->m_childIndex = static_cast<int16_t>(i + 1);
}

// m_parentPeek is a plain pointer to the widget m_parent refers to, so the two must change
// together, here and in unlinkParent.
void UIWidget::linkParent(const UIWidgetPtr& parent)
{
    m_parent = parent;
    m_parentPeek = parent.get();
}

// Leaves the parent's list alone; taking the child out of it is up to the caller.
void UIWidget::unlinkParent()
{
    m_parent.reset();
    m_parentPeek = nullptr;
}

void UIWidget::mapChildIds() const
{
    if (m_childrenById)
        return;
    m_childrenById = std::make_unique<std::unordered_map<std::string, UIWidgetPtr>>();
    for (const UIWidgetPtr& child : m_children)
        m_childrenById->emplace(child->getId(), child);
}

// Call this once the child is in the list, since the map may be built from that list here. Until a
// child with a custom id arrives no map is made, unless something else has asked for one.
void UIWidget::rememberChildId(const UIWidgetPtr& child)
{
    if (!m_childrenById) {
        if (!child->hasProp(PropCustomId))
            return;
        mapChildIds();
    }
    UIWidgetPtr& entry = (*m_childrenById)[child->getId()];
    // The entry can already be this child when the map was built just above, and that does not
    // count as sharing an id.
    if (entry && entry != child)
        setProp(PropSharedChildIds, true);
    entry = child;
}

// An entry held by another child of the same id stays. If this child held it and ids have been
// shared, the entry passes on: with three children named "x", removing the third hands "x" to the
// second.
void UIWidget::forgetChildId(const UIWidgetPtr& child, const std::string& id)
{
    if (!m_childrenById)
        return;
    const auto it = m_childrenById->find(id);
    if (it == m_childrenById->end() || it->second != child)
        return;
    m_childrenById->erase(it);
    // Spares the walk over all siblings while no id has been given twice.
    if (!hasProp(PropSharedChildIds))
        return;
    // The latest of the others, as the latest added holds the entry.
    for (auto other = m_children.rbegin(); other != m_children.rend(); ++other)
        if (*other != child && (*other)->getId() == id) {
            m_childrenById->emplace(id, *other);
            return;
        }
}

void UIWidget::clearParentLuaField(const UIWidgetPtr& child)
{
    if (child->hasProp(PropCustomId) && g_lua.isInitialized() && hasLuaField(child->getId()))
        clearLuaField(child->getId());
}

// Logs a missing child and still returns NotFound, so callers must test the result before they use
// it as a position.
size_t UIWidget::findChild(const UIWidgetPtr& child)
{
    const size_t index = m_children.find(child);
    if (index == UIWidgetChildren::NotFound)
        g_logger.traceError("cannot find child");
    return index;
}

// Runs the operation on the parent with this widget as its argument; a widget without a parent
// does nothing.
void UIWidget::askParent(void (UIWidget::*operation)(const UIWidgetPtr&))
{
    if (isDestroyed())
        return;
    if (const UIWidgetPtr parent = getParent())
        (parent.get()->*operation)(static_self_cast());
}

namespace {

// Whether `widget` is `candidate` or lies below it: a tree that took such a
// candidate as the widget's child would hold a cycle.
bool isWidgetOrAncestor(const UIWidget* widget, const UIWidget* candidate)
{
    // Climbs one parent at a time and stops at the candidate or at the root. With C below B below
    // A and the candidate A, `widget` goes from C to B to A and the result is true.
    for (const UIWidget* above = widget->peekParent(); widget != candidate && above; above = above->peekParent())
        widget = above;
    return widget == candidate;
}

// A child's former parent lets it go before it joins `parent`. The handlers
// that runs (focus and enable changes) may change `parent`'s list or place the
// child themselves: false when it must no longer join.
bool letFormerParentGo(const UIWidget& parent, const UIWidgetPtr& child)
{
    // When setParent starts the move, the child is already linked to `parent`; asking that one to
    // remove it would be wrong, as it is not in the list yet.
    if (const UIWidgetPtr former = child->getParent(); former && former.get() != &parent)
        former->removeChild(child);
    return !child->isDestroyed() && !parent.isDestroyed() && !parent.hasChild(child);
}

}

void UIWidget::addToLayout(const UIWidgetPtr& child)
{
    // A widget without a layout gets an anchor layout with its first child.
    if (!m_layout)
        m_layout = makeAnchorLayout();
    m_layout->addWidget(child);
}

void UIWidget::addChild(const UIWidgetPtr& child)
{
    if (!child) {
        g_logger.traceWarning("attempt to add a null child into a UIWidget");
        return;
    }
    if (child->isDestroyed()) {
        g_logger.traceWarning("attempt to add a destroyed child into a UIWidget");
        return;
    }
    // The checks come before the former parent lets go, so a refused child stays where it was.
    if (isWidgetOrAncestor(this, child.get())) {
        g_logger.traceWarning("attempt to add a widget into itself or its own descendant");
        return;
    }
    if (hasChild(child)) {
        g_logger.traceWarning("attempt to add a child again into a UIWidget");
        return;
    }

    if (!letFormerParentGo(*this, child))
        return;
    // Taken before the push, or it would be the new child itself. It is null for a first child.
    const UIWidgetPtr previousLast = getLastChild();
    // The child must be in the list before setParent runs: setParent calls addChild for a child it
    // does not find there.
    m_children.push_back(child);
    child->m_childIndex = static_cast<int16_t>(m_children.size());
    rememberChildId(child);
    child->setParent(static_self_cast());
    addToLayout(child);
    if (child->getFloat() != FloatType::None)
        setProp(PropFloatedChildren, true);
    // Boxes of a document that fit their content measure it again.
    if (isOnHtml() && child->isOnHtml())
        child->refreshHtmlAutoSize(true);
    child->updateStates();

    // A field that already has this name is kept, not overwritten.
    if (child->hasProp(PropCustomId) && g_lua.isInitialized() && !hasLuaField(child->getId()))
        setLuaField(child->getId(), child);

    // Appending moves no other child, so only the sibling that was last has states to refresh.
    if (previousLast) {
        previousLast->updateState(Fw::MiddleState);
        previousLast->updateState(Fw::LastState);
    }
    g_ui.updateHoverUnderMouse(child);
}

void UIWidget::insertChild(int index, const UIWidgetPtr& child)
{
    if (!child) {
        g_logger.traceWarning("attempt to insert a null child into a UIWidget");
        return;
    }
    if (hasChild(child)) {
        g_logger.traceWarning("attempt to insert a child again into a UIWidget");
        return;
    }
    if (isWidgetOrAncestor(this, child.get())) {
        g_logger.traceWarning("attempt to insert a widget into itself or its own descendant");
        return;
    }

    // The slot counts in this list as it is once the former parent has let go.
    if (!letFormerParentGo(*this, child))
        return;
    const int count = getChildCount();
    // A positive index counts from 1, zero and below count back from the end, and anything outside
    // is clamped. With four children, 1 gives slot 0, 0 gives slot 4 (append), -1 gives slot 3
    // (before the last) and 9 gives slot 4.
    const int slot = std::clamp(index > 0 ? index - 1 : count + index, 0, count);

    m_children.insert(static_cast<size_t>(slot), child);
    rememberChildId(child);
    // Children before the slot keep their numbers; those from it onwards move up by one.
    renumberChildren(slot, m_children.size());
    child->setParent(static_self_cast());
    addToLayout(child);
    if (child->getFloat() != FloatType::None)
        setProp(PropFloatedChildren, true);
    // Boxes of a document that fit their content measure it again.
    if (isOnHtml() && child->isOnHtml())
        child->refreshHtmlAutoSize(true);
    child->updateStates();
    updateChildrenIndexStates();
    g_ui.updateHoverUnderMouse(child);
}

void UIWidget::removeChild(const UIWidgetPtr& leaving)
{
    // A copy: the argument may be the list's own element, which the erase
    // below destroys.
    const UIWidgetPtr child = leaving;
    if (!child || m_children.find(child) == UIWidgetChildren::NotFound) {
        g_logger.traceError("attempt to remove an unknown child from a UIWidget");
        return;
    }

    // Focus and lock go while the child is still in the list, because unlockChild does nothing for
    // a child it cannot find there.
    const bool wasFocused = m_focusedChild == child;
    if (wasFocused)
        focusChild(nullptr, Fw::ActiveFocusReason);
    if (isChildLocked(child))
        unlockChild(child);

    // The handlers above may have changed the list, or taken the child out.
    if (const size_t position = m_children.find(child); position != UIWidgetChildren::NotFound) {
        // Uses the position found after the handlers ran; an earlier one could point at another
        // child by now.
        m_children.erase(position);
        forgetChildId(child, child->getId());
        renumberChildren(position, m_children.size());
        child->m_childIndex = -1;
        // Out of the list already: only the link back goes.
        child->unlinkParent();
        if (m_layout)
            m_layout->removeWidget(child);

        clearParentLuaField(child);
        // Follows the unlinking, so that the states are worked out for a widget without parent or
        // index.
        child->updateStates();
        updateChildrenIndexStates();
    }

    // Skipped if a handler has focused another child meanwhile. As nothing is focused here,
    // focusPreviousChild searches the whole list from its end: the last eligible child gets the
    // focus, not the neighbour of the one removed.
    if (wasFocused && m_autoFocusPolicy != Fw::AutoFocusNone && !m_focusedChild)
        focusPreviousChild(Fw::ActiveFocusReason, true);
    g_ui.updateHoverUnderMouse(child);
}

void UIWidget::removeChildByIndex(int index)
{
    if (const UIWidgetPtr child = getChildByIndex(index))
        removeChild(child);
}

// The children are detached but not destroyed, unlike in destroyChildren.
void UIWidget::removeChildren()
{
    // The copy makes sure that updates are enabled again on the same layout they were disabled on,
    // even if m_layout changes in between.
    const UILayoutPtr layout = m_layout;
    if (layout)
        layout->disableUpdates();
    // Dropped up front so that removeChild does not find a focused or locked child each time and
    // move the focus or switch siblings on and off along the way.
    m_focusedChild = nullptr;
    m_lockedChildren.reset();
    while (!m_children.empty())
        removeChild(m_children.front());
    if (layout)
        layout->enableUpdates();
}

void UIWidget::moveChildToIndex(const UIWidgetPtr& child, int index)
{
    if (isDestroyed() || !child || index == child->m_childIndex)
        return;
    if (index < 1 || index > getChildCount()) {
        g_logger.traceError("moving {} to index {} on {}", child->getId(), index, m_id);
        return;
    }
    const size_t from = findChild(child);
    if (from == UIWidgetChildren::NotFound)
        return;
    // The target is the place in the finished list, so the erase needs no correction: moving a to
    // index 3 in a, b, c, d gives b, c, a, d.
    const size_t to = static_cast<size_t>(index - 1);
    m_children.erase(from);
    m_children.insert(to, child);
    // Only the children between the old and the new place shift: a move from position 1 to 3
    // renumbers positions 1 to 3.
    renumberChildren(std::min(from, to), std::max(from, to) + 1);
    updateChildrenIndexStates();
    updateLayout();
}

void UIWidget::reorderChildren(const UIWidgetList& children)
{
    // Anything but a permutation of the children would drop or double
    // some of them: refused as a whole.
    UIWidgetList sorted = children;
    UIWidgetList current = getChildrenList();
    // Sorted copies are equal only if both hold the same widgets equally often, so a, a against a,
    // b is refused as well. The order asked for stays untouched in `children`.
    std::sort(sorted.begin(), sorted.end());
    std::sort(current.begin(), current.end());
    if (sorted != current) {
        g_logger.error("Invalid parameter for reorderChildren");
        return;
    }
    m_children.assign(children);
    renumberChildren(0, m_children.size());
    updateChildrenIndexStates();
    updateLayout();
}

void UIWidget::raise()
{
    askParent(&UIWidget::raiseChild);
}

void UIWidget::lower()
{
    askParent(&UIWidget::lowerChild);
}

// Puts the child at the end of the list; children before its old place keep their numbers.
void UIWidget::raiseChild(const UIWidgetPtr& child)
{
    if (isDestroyed() || !child)
        return;
    const size_t from = findChild(child);
    if (from == UIWidgetChildren::NotFound)
        return;
    m_children.erase(from);
    m_children.push_back(child);
    renumberChildren(from, m_children.size());
    updateChildrenIndexStates();
}

void UIWidget::lowerChild(const UIWidgetPtr& child)
{
    if (isDestroyed() || !child)
        return;
    const size_t from = findChild(child);
    // A child already in front needs no work.
    if (from == UIWidgetChildren::NotFound || from == 0)
        return;
    m_children.erase(from);
    m_children.push_front(child);
    renumberChildren(0, m_children.size());
    updateChildrenIndexStates();
}

void UIWidget::lock()
{
    askParent(&UIWidget::lockChild);
}

void UIWidget::unlock()
{
    askParent(&UIWidget::unlockChild);
}

// The front of the lock list is the holder: it stays enabled and its siblings are disabled. With
// no lock left every child is enabled, including one that was disabled on its own before the lock.
void UIWidget::enableOnlyLockHolder()
{
    const UIWidgetPtr holder = m_lockedChildren.get().empty() ? nullptr : m_lockedChildren.get().front();
    // Walks a copy, since the handlers of an enable change may alter m_children.
    for (const UIWidgetPtr& child : UIWidgetList(m_children.begin(), m_children.end()))
        child->setEnabled(!holder || child == holder);
    if (holder && holder->isFocusable())
        focusChild(holder, Fw::ActiveFocusReason);
}

void UIWidget::lockChild(const UIWidgetPtr& child)
{
    if (isDestroyed() || !child)
        return;
    if (findChild(child) == UIWidgetChildren::NotFound)
        return;
    // Locking again must not list the child twice; it moves to the front instead.
    if (isChildLocked(child))
        unlockChild(child);
    UIWidgetList& locked = m_lockedChildren.edit();
    // The newest lock goes first. Locking A and then B leaves only B enabled; unlocking B makes A
    // the holder again, while unlocking A first leaves B in charge.
    locked.insert(locked.begin(), child);
    enableOnlyLockHolder();
}

void UIWidget::unlockChild(const UIWidgetPtr& child)
{
    if (isDestroyed() || !child)
        return;
    if (findChild(child) == UIWidgetChildren::NotFound)
        return;
    UIWidgetList* locked = m_lockedChildren.find();
    // With no lock list the iterator is only a placeholder, so the test below must look at
    // `locked` before it compares.
    const auto it = locked ? std::find(locked->begin(), locked->end(), child) : UIWidgetList::iterator();
    if (!locked || it == locked->end())
        return;
    locked->erase(it);
    enableOnlyLockHolder();
}

bool UIWidget::isChildLocked(const UIWidgetPtr& child) const
{
    const UIWidgetList& locked = m_lockedChildren.get();
    return std::find(locked.begin(), locked.end(), child) != locked.end();
}

void UIWidget::setParent(const UIWidgetPtr& parent)
{
    const UIWidgetPtr oldParent = getParent();
    if (oldParent == parent)
        return;
    if (parent && isWidgetOrAncestor(parent.get(), this)) {
        g_logger.traceWarning("attempt to set a widget's own descendant as its parent");
        return;
    }
    // Keeps this widget alive should the old parent hold the last other reference to it.
    const UIWidgetPtr self = static_self_cast();
    if (oldParent && oldParent->hasChild(self))
        oldParent->removeChild(self);
    unlinkParent();
    if (parent) {
        // Linked before addChild, whose own call of setParent then finds the parent unchanged and
        // returns at once. Without this the two would keep calling each other.
        linkParent(parent);
        if (!parent->hasChild(self))
            parent->addChild(self);
    }
}

void UIWidget::focus()
{
    if (!isFocusable() || isDestroyed())
        return;
    if (const UIWidgetPtr parent = getParent())
        parent->focusChild(static_self_cast(), Fw::ActiveFocusReason);
}

void UIWidget::focusChild(const UIWidgetPtr& child, Fw::FocusReason reason)
{
    // Covers clearing a focus that is not there, too: null equals null and no handler runs.
    if (isDestroyed() || child == m_focusedChild)
        return;
    if (child && !hasChild(child)) {
        g_logger.error("attempt to focus an unknown child in a UIWidget");
        return;
    }
    const UIWidgetPtr previous = m_focusedChild;
    // Set before any handler runs, so that handlers and state updates already see the new child as
    // focused.
    m_focusedChild = child;
    // The child gaining focus is told first, then the one losing it, then this widget. Either may
    // be null. The pairs hold references, so both outlive their handlers.
    for (const auto& [widget, focused] : {std::pair{child, true}, std::pair{previous, false}}) {
        if (!widget)
            continue;
        widget->setLastFocusReason(reason);
        widget->updateState(Fw::FocusState);
        widget->updateState(Fw::ActiveState);
        widget->onFocusChange(focused, reason);
    }
    onChildFocusChange(child, previous, reason);
}

void UIWidget::focusPreviousChild(Fw::FocusReason reason, bool rotate)
{
    // In the reversed list "after the focused child" means before it in the real order, so
    // focusAlong serves both directions.
    focusAlong(UIWidgetList(m_children.rbegin(), m_children.rend()), reason, rotate);
}

void UIWidget::focusNextChild(Fw::FocusReason reason, bool rotate)
{
    focusAlong(getChildrenList(), reason, rotate);
}

// The first eligible child after the focused one in `order`, then (rotating)
// from the start of `order` up to it; the whole order when none is focused.
void UIWidget::focusAlong(const UIWidgetList& order, Fw::FocusReason reason, bool rotate)
{
    if (isDestroyed())
        return;
    const auto eligible = [this](const UIWidgetPtr& child) {
        return child != m_focusedChild && child->isFocusable() && child->isExplicitlyEnabled() && child->isVisible();
    };
    const auto focused = std::find(order.begin(), order.end(), m_focusedChild);
    UIWidgetList candidates;
    if (focused == order.end()) {
        candidates = order;
    } else {
        // With a, b, c, d and c focused, the candidates are d, then a and b when rotating; without
        // rotation only d. If none is eligible the focus stays.
        candidates.assign(focused + 1, order.end());
        if (rotate)
            candidates.insert(candidates.end(), order.begin(), focused);
    }
    const auto found = std::find_if(candidates.begin(), candidates.end(), eligible);
    if (found != candidates.end())
        focusChild(*found, reason);
}

// A second callback under the same name replaces the first. The map is unordered, so callbacks
// must not rely on the order they run in.
void UIWidget::addOnDestroyCallback(const std::string& name, std::function<void()> callback)
{
    if (!m_destroyCallbacks)
        m_destroyCallbacks = std::make_unique<std::unordered_map<std::string, std::function<void()>>>();
    (*m_destroyCallbacks)[name] = std::move(callback);
}

void UIWidget::removeOnDestroyCallback(const std::string& name)
{
    if (!isDestroyed() && m_destroyCallbacks)
        m_destroyCallbacks->erase(name);
}

void UIWidget::destroy()
{
    if (isDestroyed())
        g_logger.warning("attempt to destroy widget '{}' ({}) two times", m_id, m_source);

    // Handlers below may drop every other owner.
    const UIWidgetPtr self = static_self_cast();
    // Set before the parent lets go, so that handlers run by removeChild see the widget as
    // destroyed and addChild refuses to take it back.
    setProp(PropDestroyed, true);
    if (const UIWidgetPtr parent = getParent())
        parent->removeChild(self);
    internalDestroy();
}

// Descendants come here directly, without destroy or removeChild, so each sets its own flag and
// drops its own links.
void UIWidget::internalDestroy()
{
    setProp(PropDestroyed, true);
    setProp(PropExplicitlyVisible | PropExplicitlyEnabled, false);
    m_focusedChild = nullptr;
    if (m_layout) {
        m_layout->setParent(nullptr);
        m_layout = nullptr;
    }
    unlinkParent();
    m_lockedChildren.reset();
    m_childrenById.reset();

    // Taken out first: a handler below may touch this widget's lists.
    const std::deque<UIWidgetPtr> children = m_children.take();
    // Children go first, so their callbacks and "onDestroy" run before those of this widget.
    for (const UIWidgetPtr& child : children)
        child->internalDestroy();

    // Moved into a local, so a callback that adds another one does not change the map being
    // walked.
    if (const auto callbacks = std::move(m_destroyCallbacks))
        for (const auto& [name, callback] : *callbacks)
            if (callback)
                callback();

    if (g_lua.isInitialized()) {
        // Must come before the fields table is released, as "onDestroy" is itself a field.
        callLuaField("onDestroy");
        releaseLuaFieldsTable();
    }
    g_ui.onWidgetDestroy(static_self_cast());
}

void UIWidget::destroyChildren()
{
    // No placement while the children go; none after it either.
    const UILayoutPtr layout = m_layout;
    if (layout)
        layout->disableUpdates();
    m_focusedChild = nullptr;
    m_lockedChildren.reset();
    // The whole map goes at once, which spares removing the ids child by child.
    m_childrenById.reset();
    while (!m_children.empty()) {
        // Holds the child after the list has let go of it, until the steps below are done.
        const UIWidgetPtr child = m_children.front();
        m_children.pop_front();
        // Out of the list already: only the link back goes.
        child->unlinkParent();
        if (layout)
            layout->removeWidget(child);
        // Finds no parent any more, so destroy skips removeChild, and with it the renumbering and
        // state updates for the siblings that are about to go too.
        child->destroy();
        child->m_childIndex = -1;
        clearParentLuaField(child);
    }
    if (layout)
        layout->enableUpdates();
}
