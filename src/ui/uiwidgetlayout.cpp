/*
 * Ties a widget to two layouts: its own, which holds its children, and its parent's, which holds
 * the widget's anchors. The first half swaps the own layout, matches it to the CSS display value
 * and decides when placement runs. The anchor methods pass requests to the parent's layout, so
 * they need a parent that already has an anchor layout. A change of size or position is passed
 * upwards one level at a time through updateLayout.
 */
#include "core/logger.h"
#include "events/eventdispatcher.h"
#include "lua/luacalls.h"
#include "lua/luainterface.h"
#include "stdext/exception.h"
#include "ui/uianchorlayout.h"
#include "ui/uiflexlayout.h"
#include "ui/uilayout.h"
#include "ui/uitablelayout.h"
#include "ui/uiwidget.h"

// Moves every child from the old layout to the new one with updates held back on both, so no
// placement runs on a half-moved list. Until the last line m_layout is still the old layout, and
// code called during the move sees that one.
void UIWidget::setLayout(const UILayoutPtr& layout)
{
    if (!layout)
        throw stdext::exception("attempt to set a nil layout to a widget");
    // Handing a widget its own layout again would release it from its owner
    // and drop every anchor it keeps.
    if (layout == m_layout)
        return;

    const UILayoutPtr old = m_layout;
    if (old)
        old->disableUpdates();
    layout->disableUpdates();
    layout->setParent(static_self_cast());
    for (const UIWidgetPtr& child : getChildrenList()) {
        if (old)
            old->removeWidget(child);
        layout->addWidget(child);
    }
    if (old) {
        old->enableUpdates();
        old->setParent(nullptr);
        old->update();
    }
    layout->enableUpdates();
    m_layout = layout;
}

// The flex and table layouts are handed out as anchor layouts, which is what lets
// matchLayoutToDisplay exchange one kind for another and still carry the anchors over.
UIAnchorLayoutPtr UIWidget::makeAnchorLayout()
{
    if (cssbox::isFlexDisplay(css().display))
        return std::make_shared<UIFlexLayout>(static_self_cast());
    if (css().display == DisplayType::Table)
        return std::make_shared<UITableLayout>(static_self_cast());
    return std::make_shared<UIAnchorLayout>(static_self_cast());
}

void UIWidget::matchLayoutToDisplay()
{
    // A hidden box keeps its layout for the display it comes back with;
    // layouts of other kinds are the widget's own choice.
    if (!m_layout || !m_layout->isUIAnchorLayout() || css().display == DisplayType::None)
        return;
    // The two flags name the wanted kind, both false meaning the plain anchor layout. Going from
    // table to flex changes both and swaps the layout; going between two displays that are neither
    // keeps the present one.
    const bool flex = cssbox::isFlexDisplay(css().display);
    const bool table = css().display == DisplayType::Table;
    if (m_layout->isUIFlexLayout() == flex && m_layout->isUITableLayout() == table)
        return;
    // The new layout takes over the old one's content in one step. Going through setLayout would
    // remove each child from the old layout and lose its anchors. The local pointer keeps the old
    // layout alive until the takeover is done.
    const UIAnchorLayoutPtr previous = std::static_pointer_cast<UIAnchorLayout>(m_layout);
    const UIAnchorLayoutPtr layout = makeAnchorLayout();
    layout->takeOver(*previous);
    m_layout = layout;
}

// Updates the own layout now and only posts the parent's update for later, so several children
// that change together do not each run the parent's placement on the spot.
void UIWidget::updateLayout()
{
    if (isDestroyed())
        return;
    if (m_layout)
        m_layout->update();
    // A move by the parent's own placement asks for no other one: that
    // pass has read what it needs, and one that never settles (anchors in
    // a cycle) would otherwise post itself for ever.
    if (const UIWidgetPtr parent = getParent())
        if (const UILayoutPtr& parentLayout = parent->getLayout(); parentLayout && !parentLayout->isUpdating())
            parentLayout->updateLater();
}

// Starts one level up, because the parent's layout places this widget. A widget without a parent
// updates itself instead.
void UIWidget::updateParentLayout()
{
    if (isDestroyed())
        return;
    if (const UIWidgetPtr parent = getParent())
        parent->updateLayout();
    else
        updateLayout();
}

// Lets a run of changes end in one placement. The bit makes repeated calls do nothing until the
// deferred event has run, so each disableUpdates is matched by one enableUpdates.
void UIWidget::disableUpdateTemporarily()
{
    if (hasProp(PropUpdateDisabledTemporarily) || !m_layout)
        return;
    setProp(PropUpdateDisabledTemporarily, true);
    m_layout->disableUpdates();
    // The captured shared pointer keeps the widget alive until the event runs, even if it has left
    // the tree by then.
    g_dispatcher.deferEvent([self = static_self_cast()] {
        // A destroyed widget has let its layout go: only the bit is left.
        if (self->m_layout) {
            self->m_layout->enableUpdates();
            self->updateLayout();
        }
        self->setProp(PropUpdateDisabledTemporarily, false);
    });
}

void UIWidget::setFixedSize(bool fixedSize)
{
    setProp(PropFixedSize, fixedSize);
    updateParentLayout();
}

void UIWidget::setVirtualOffset(const Point& offset)
{
    m_virtualOffset = offset;
    if (m_layout)
        m_layout->update();
}

// Unites the margin rectangles of the visible children and stretches the result to at least the
// padding size. With a padding rectangle of 100 by 50 and one child whose margin rectangle is 30
// by 80 at (20, 20), the result is 100 by 80 at (20, 20). Without a usable child it is the padding
// rectangle itself.
Rect UIWidget::getChildrenRect() const
{
    const Rect padding = getPaddingRect();
    Rect united;
    bool any = false;
    for (const UIWidgetPtr& child : m_children) {
        if (!child->isExplicitlyVisible() || !child->getRect().isValid())
            continue;
        united = any ? united.united(child->getMarginRect()) : child->getMarginRect();
        any = true;
    }
    if (!any)
        return padding;
    // Widened, never moved: the top-left corner stays.
    if (united.width() < padding.width())
        united.setWidth(padding.width());
    if (united.height() < padding.height())
        united.setHeight(padding.height());
    return united;
}

UIAnchorLayoutPtr UIWidget::getAnchoredLayout() const
{
    const UIWidgetPtr parent = getParent();
    if (!parent || !parent->getLayout() || !parent->getLayout()->isUIAnchorLayout())
        return nullptr;
    // The static cast is valid only because isUIAnchorLayout was checked just above.
    return std::static_pointer_cast<UIAnchorLayout>(parent->getLayout());
}

namespace
{
    constexpr const char* NoAnchorLayout = "cannot add anchors to widget '{}': the parent doesn't use anchors layout";

    // The group the parent's anchor layout keeps for the widget, or null.
    UIAnchorGroupPtr anchorGroupOf(const UIWidget& widget)
    {
        const UIAnchorLayoutPtr layout = widget.getAnchoredLayout();
        if (!layout)
            return nullptr;
        // The layout looks groups up by a non-const pointer, so the constness is cast away for the
        // lookup. The widget has to be owned by a shared pointer already, or shared_from_this
        // throws.
        const auto self = std::static_pointer_cast<const UIWidget>(widget.shared_from_this());
        return layout->getAnchorGroup(std::const_pointer_cast<UIWidget>(self));
    }
}

bool UIWidget::isAnchored() const
{
    // Tests for the group, not for anchors in it.
    return anchorGroupOf(*this) != nullptr;
}

void UIWidget::addAnchor(Fw::AnchorEdge anchoredEdge, const std::string& hookedWidgetId, Fw::AnchorEdge hookedEdge)
{
    if (isDestroyed())
        return;
    if (const UIAnchorLayoutPtr layout = getAnchoredLayout())
        layout->addAnchor(static_self_cast(), anchoredEdge, hookedWidgetId, hookedEdge);
    else
        g_logger.traceError(NoAnchorLayout, m_id);
}

void UIWidget::removeAnchor(Fw::AnchorEdge anchoredEdge)
{
    // Takes the road of addAnchor, with an empty hook, so the same error is logged when the parent
    // has no anchor layout.
    addAnchor(anchoredEdge, "none", Fw::AnchorNone);
}

void UIWidget::fill(const std::string& hookedWidgetId)
{
    if (isDestroyed())
        return;
    if (const UIAnchorLayoutPtr layout = getAnchoredLayout())
        layout->fill(static_self_cast(), hookedWidgetId);
    else
        g_logger.traceError(NoAnchorLayout, m_id);
}

void UIWidget::centerIn(const std::string& hookedWidgetId)
{
    if (isDestroyed())
        return;
    if (const UIAnchorLayoutPtr layout = getAnchoredLayout())
        layout->centerIn(static_self_cast(), hookedWidgetId);
    else
        g_logger.traceError(NoAnchorLayout, m_id);
}

// Asks the layout to drop the widget's anchors, while resetAnchors empties the group directly.
// Both do nothing, without an error, when there is no anchor layout.
void UIWidget::breakAnchors()
{
    if (isDestroyed())
        return;
    if (const UIAnchorLayoutPtr layout = getAnchoredLayout())
        layout->removeAnchors(static_self_cast());
}

void UIWidget::resetAnchors()
{
    if (isDestroyed())
        return;
    if (const UIAnchorGroupPtr group = anchorGroupOf(*this))
        group->clear();
}

std::vector<Fw::AnchorEdge> UIWidget::getAnchors() const
{
    std::vector<Fw::AnchorEdge> edges;
    if (const UIAnchorGroupPtr group = anchorGroupOf(*this))
        for (const UIAnchorPtr& anchor : group->getAnchors())
            edges.push_back(anchor->getAnchoredEdge());
    return edges;
}

// The first anchor on the edge decides. AnchorNone is also the answer when the widget has no group
// at all.
Fw::AnchorEdge UIWidget::getAnchorType(Fw::AnchorEdge anchoredEdge) const
{
    if (const UIAnchorGroupPtr group = anchorGroupOf(*this))
        for (const UIAnchorPtr& anchor : group->getAnchors())
            if (anchor->getAnchoredEdge() == anchoredEdge)
                return anchor->getHookedEdge();
    return Fw::AnchorNone;
}

void UIWidget::onLayoutUpdate()
{
    if (g_lua.isInitialized())
        callLuaField("onLayoutUpdate");
}
