/*
 * Changes a widget's rectangle and spreads the news of it. Size, limit and parent-binding calls go
 * through setRect, which applies the limits, updates the layout at once and defers one
 * notification; move writes the position directly and leaves the setRect work to a deferred event.
 * The notification runs the Lua handlers and then onGeometryChange, which wraps text again and
 * binds loose children to the padding rectangle, and that leads back into setRect for each of
 * them. Two pending properties keep repeated calls from queueing more events.
 */
#include <algorithm>
#include <climits>

#include "events/eventdispatcher.h"
#include "lua/luacalls.h"
#include "lua/luageometrycasts.h"
#include "lua/luainterface.h"
#include "ui/uiflexlayout.h"
#include "ui/uiwidget.h"

namespace
{
    // A negative minimum counts as 0, a negative maximum as no limit.
    int constrain(int value, int minimum, int maximum)
    {
        // The maximum is applied last and wins over a larger minimum: a value of 50 with minimum
        // 100 and maximum 80 gives 80.
        return std::min(std::max(value, std::max(minimum, 0)), maximum < 0 ? INT_MAX : maximum);
    }
}

bool UIWidget::setRect(const Rect& rect)
{
    // Forgotten even when the rectangle turns out unchanged; bindRectToParent therefore stores its
    // value after calling setRect.
    m_unboundRect = Rect();
    // A copy, because rect may be m_rect itself: the limit setters pass it.
    Rect constrained = rect;
    if (m_minSize != Size(-1, -1) || m_maxSize != Size(-1, -1))
        constrained = Rect(rect.x(), rect.y(), constrain(rect.width(), m_minSize.width(), m_maxSize.width()),
                           constrain(rect.height(), m_minSize.height(), m_maxSize.height()));
    if (constrained == m_rect)
        return false;

    const Rect oldRect = m_rect;
    m_rect = constrained;
    // A pure move hands on just the distance: from (10, 10) to (15, 30) it is (5, 20).
    if (isOnHtml() && oldRect.size() == constrained.size())
        UIFlexLayout::moveItems(*this, constrained.topLeft() - oldRect.topLeft());
    updateLayout();

    // One notification per turn, from the first old rectangle to the last.
    if (!hasProp(PropGeometryNotifyPending)) {
        setProp(PropGeometryNotifyPending, true);
        // Going from A to B to C in one turn reports A to C; going from A to B and back to A
        // reports nothing.
        g_dispatcher.deferEvent([self = static_self_cast(), oldRect] {
            // Cleared before the handlers run, so a change they make queues a notification of its
            // own.
            self->setProp(PropGeometryNotifyPending, false);
            const Rect newRect = self->getRect();
            if (newRect == oldRect)
                return;
            if (g_lua.isInitialized()) {
                if (newRect.width() != oldRect.width())
                    self->callLuaField("onWidthChange", newRect.width(), oldRect.width());
                if (newRect.height() != oldRect.height())
                    self->callLuaField("onHeightChange", newRect.height(), oldRect.height());
                self->callLuaField("onResize", oldRect, newRect);
            }
            self->onGeometryChange(oldRect, newRect);
        });
    }
    return true;
}

void UIWidget::move(int x, int y)
{
    if (m_rect.topLeft() == Point(x, y))
        return;
    m_unboundRect = Rect();
    // Several moves in one turn share one event, which picks up the last position. getRect already
    // gives the new position, but the layout follows only with the event.
    if (!hasProp(PropMovePending)) {
        setProp(PropMovePending, true);
        // setRect from the null rectangle does its work once for all moves.
        g_dispatcher.deferEvent([self = static_self_cast()] {
            const Rect saved = self->getRect();
            self->m_rect = Rect();
            self->setRect(saved);
            self->setProp(PropMovePending, false);
        });
    }
    m_rect = Rect(x, y, m_rect.width(), m_rect.height());
}

bool UIWidget::resize(int width, int height)
{
    return setRect(Rect(m_rect.x(), m_rect.y(), width, height));
}

bool UIWidget::setWidth(int width)
{
    return resize(width, m_rect.height());
}

bool UIWidget::setHeight(int height)
{
    return resize(m_rect.width(), height);
}

void UIWidget::setMinWidth(int width)
{
    m_minSize.setWidth(width);
    // Puts the current rectangle through the new limit. Loosening a limit does not bring a lost
    // size back: a width of 100 cut to 60 by a maximum stays 60 when the maximum rises to 200.
    setRect(m_rect);
}

void UIWidget::setMaxWidth(int width)
{
    m_maxSize.setWidth(width);
    setRect(m_rect);
}

void UIWidget::setMinHeight(int height)
{
    m_minSize.setHeight(height);
    setRect(m_rect);
}

void UIWidget::setMaxHeight(int height)
{
    m_maxSize.setHeight(height);
    setRect(m_rect);
}

void UIWidget::setMinSize(const Size& size)
{
    m_minSize = size;
    setRect(m_rect);
}

void UIWidget::setMaxSize(const Size& size)
{
    m_maxSize = size;
    setRect(m_rect);
}

void UIWidget::bindRectToParent()
{
    if (isDestroyed())
        return;
    // Starts from the place the widget had before a parent pushed it in, so it can return there
    // once the parent has room again.
    const Rect wanted = m_unboundRect.isValid() ? m_unboundRect : m_rect;
    Rect r = wanted;
    if (const UIWidgetPtr parent = getParent()) {
        const Rect b = parent->getPaddingRect();
        if (!r.isNull() && !b.isNull()) {
            int x = r.x();
            int y = r.y();
            // The far edges are corrected first and the near ones last, so a child larger than its
            // parent lines up at the top left. In a parent from 0 to 99, a child at 90 with width
            // 20 ends at 109 and moves to 80. The size is left alone.
            if (b.right() < r.right())
                x -= r.right() - b.right();
            if (b.bottom() < r.bottom())
                y -= r.bottom() - b.bottom();
            x = std::max(x, b.left());
            y = std::max(y, b.top());
            r = Rect(x, y, r.width(), r.height());
        }
    }
    setRect(r);
    if (r != wanted)
        m_unboundRect = wanted;
}

Rect UIWidget::getMarginRect() const
{
    return Rect::fromEdges(m_rect.left() - m_marginLeft, m_rect.top() - m_marginTop,
                           m_rect.right() + m_marginRight, m_rect.bottom() + m_marginBottom);
}

Rect UIWidget::getPaddingRect() const
{
    // Paddings that add up to more than the size give crossed edges, so callers must check the
    // result.
    return Rect::fromEdges(m_rect.left() + m_paddingLeft, m_rect.top() + m_paddingTop,
                           m_rect.right() - m_paddingRight, m_rect.bottom() - m_paddingBottom);
}

// A wrapping text wraps again at the new size; children that no layout
// places stay inside the new rectangle (an HTML document's widgets are
// placed by its layout, overflow included).
void UIWidget::onGeometryChange(const Rect& oldRect, const Rect& newRect)
{
    if (hasProp(PropTextWrap) && oldRect.size() != newRect.size())
        updateText();
    // Walks a copy that holds the children, since binding one updates layouts and may change
    // m_children.
    for (const UIWidgetPtr& child : UIWidgetList(m_children.begin(), m_children.end()))
        if (!child->isAnchored() && !child->isOnHtml() && child->isVisible())
            child->bindRectToParent();
    // The new rectangle goes first here, while onResize gets the old one first.
    if (g_lua.isInitialized())
        callLuaField("onGeometryChange", newRect, oldRect);
    repaint();
}
