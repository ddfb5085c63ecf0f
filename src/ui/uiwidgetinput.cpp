/*
 * Carries keyboard and mouse input through the widget tree and ends in handlers that ask Lua for
 * an answer. Key events descend through dispatchKey to the focused children and climb back until a
 * handler returns true. For the mouse, two collectors turn a point into a list of widgets,
 * children ahead of their parents. The default handlers return what a Lua field of the same name
 * returns, so a widget without that field leaves the event to the next candidate. Mouse and
 * keyboard grabs are held by g_ui, not by the widget.
 */
#include <string>

#include "lua/luacalls.h"
#include "lua/luageometrycasts.h"
#include "lua/luainterface.h"
#include "ui/uimanager.h"
#include "ui/uitextevent.h"
#include "ui/uiwidget.h"

namespace
{
    // A second left press within this time is a double click.
    constexpr int64_t DoubleClickMs = 200;
}

// The walk offers the event to the focused children first, on a snapshot so
// that a handler may change the tree; the widget's own handler decides when
// none of them took it.
template<typename... Args>
bool UIWidget::dispatchKey(bool (UIWidget::*walk)(Args...), bool (UIWidget::*handler)(Args...), Args... args)
{
    // Focus and visibility are read here, before any handler runs: a child that an earlier
    // sibling's handler unfocuses or removes is still offered the event, and the shared pointers
    // keep it alive until then.
    UIWidgetList focused;
    for (const UIWidgetPtr& child : m_children)
        if (child->isExplicitlyEnabled() && child->isExplicitlyVisible() && child->isFocused())
            focused.push_back(child);
    // The walk is the same dispatch method on the child, so the event reaches the deepest focused
    // widget first. The first true ends it for the later siblings and for this widget.
    for (const UIWidgetPtr& child : focused)
        if ((child.get()->*walk)(args...))
            return true;
    return (this->*handler)(args...);
}

bool UIWidget::dispatchKeyText(const std::string& keyText)
{
    // The argument type is spelled out because deduction would fail: the member pointers give
    // const std::string&, while the by-value parameter gives std::string.
    return dispatchKey<const std::string&>(&UIWidget::dispatchKeyText, &UIWidget::onKeyText, keyText);
}

bool UIWidget::dispatchKeyDown(Fw::Key keyCode, int keyboardModifiers)
{
    return dispatchKey<Fw::Key, int>(&UIWidget::dispatchKeyDown, &UIWidget::onKeyDown, keyCode, keyboardModifiers);
}

bool UIWidget::dispatchKeyUp(Fw::Key keyCode, int keyboardModifiers)
{
    return dispatchKey<Fw::Key, int>(&UIWidget::dispatchKeyUp, &UIWidget::onKeyUp, keyCode, keyboardModifiers);
}

bool UIWidget::dispatchKeyPress(Fw::Key keyCode, int keyboardModifiers, int autoRepeatTicks)
{
    // The handler is ownKeyPress rather than onKeyPress, so every level of the walk measures the
    // repeat against its own delay.
    return dispatchKey<Fw::Key, int, int>(&UIWidget::dispatchKeyPress, &UIWidget::ownKeyPress, keyCode,
                                          keyboardModifiers, autoRepeatTicks);
}

// A repeat that comes sooner than this widget's delay is not its own.
bool UIWidget::ownKeyPress(Fw::Key keyCode, int keyboardModifiers, int autoRepeatTicks)
{
    // Zero ticks mark a press that is not a repeat and pass at once. With a delay of 500, a repeat
    // at 300 returns false here and goes back to the parent, which takes it if its own delay is
    // 200.
    if (autoRepeatTicks != 0 && autoRepeatTicks < m_autoRepeatDelay)
        return false;
    return onKeyPress(keyCode, keyboardModifiers, autoRepeatTicks);
}

// Appends the widgets under the point, deepest first, and returns whether the search is over for
// the siblings further back. With a childless phantom in front of an ordinary widget, the phantom
// is listed but returns false, the ordinary one is listed and returns true, and their parent
// follows as the third entry.
bool UIWidget::collectWidgetsUnderPoint(const Point& point, std::deque<UIWidgetPtr>& widgets, bool checkOwnRect)
{
    // A clipping widget is left out too when the point lies in its border, outside the padding
    // rectangle; the caller then tries the next sibling.
    if (clipsChildren() && !getPaddingRect().contains(point))
        return false;

    bool hit = false;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        const UIWidgetPtr& child = *it;
        if (!child->isExplicitlyEnabled() || !child->isExplicitlyVisible())
            continue;
        // A false result does not mean that nothing was added: the child may have listed itself
        // and still let the loop go on.
        if (child->collectWidgetsUnderPoint(point, widgets, true)) {
            hit = true;
            break;
        }
    }

    // A child may reach beyond this widget. The widget is then not listed, but the child's hit
    // still has to stop the callers' loops.
    if (checkOwnRect && !containsPoint(point))
        return hit;
    widgets.push_back(static_self_cast());
    // Phantom widgets and an HTML document's let the widgets below them in.
    return isDraggable() || (!isPhantom() && !isOnHtml()) || hit;
}

// Unlike collectWidgetsUnderPoint, this never stops at a hit: all overlapping children are
// collected, in list order. The widget adds itself untested, so the point has to be checked before
// the call, as the loop does for each child.
void UIWidget::collectMoveTargets(const Point& point, std::deque<UIWidgetPtr>& widgets)
{
    if (getPaddingRect().contains(point)) {
        for (const UIWidgetPtr& child : UIWidgetList(m_children.begin(), m_children.end()))
            if (child->isExplicitlyEnabled() && child->isExplicitlyVisible() && child->containsPoint(point))
                child->collectMoveTargets(point, widgets);
    }
    widgets.push_back(static_self_cast());
}

// Focuses the whole chain from this widget up to the top. A widget that is not focusable is passed
// over, but its ancestors still get their turn.
void UIWidget::recursiveFocus(Fw::FocusReason reason)
{
    if (isDestroyed())
        return;
    // Held in a local, so the climb goes on through the same parent even if the focus change
    // detaches this widget.
    const UIWidgetPtr parent = getParent();
    if (!parent)
        return;
    if (isFocusable())
        parent->focusChild(static_self_cast(), reason);
    parent->recursiveFocus(reason);
}

// By id, as the id map finds it: a child that merely shares the hovered
// widget's id counts too.
UIWidgetPtr UIWidget::getHoveredChild() const
{
    const UIWidgetPtr& hovered = g_ui.getHoveredWidget();
    return hovered ? getChildById(hovered->getId()) : nullptr;
}

void UIWidget::setChildrenVisible(bool visible)
{
    for (const UIWidgetPtr& child : UIWidgetList(m_children.begin(), m_children.end()))
        child->setVisible(visible);
}

void UIWidget::grabMouse()
{
    if (!isDestroyed())
        g_ui.setMouseReceiver(static_self_cast());
}

void UIWidget::ungrabMouse()
{
    // Only the current receiver can give the mouse back. A late call from a widget that has
    // already lost it does not take it from the new holder.
    if (g_ui.getMouseReceiver().get() == this)
        g_ui.setMouseReceiver(g_ui.getRootWidget());
}

void UIWidget::grabKeyboard()
{
    if (!isDestroyed())
        g_ui.setKeyboardReceiver(static_self_cast());
}

void UIWidget::ungrabKeyboard()
{
    if (g_ui.getKeyboardReceiver().get() == this)
        g_ui.setKeyboardReceiver(g_ui.getRootWidget());
}

void UIWidget::setEventListener(int bits)
{
    if (hasEventListener(bits))
        return;
    // The cast keeps the low eight bits, so listener values have to fit in 0xFF.
    m_eventListeners = static_cast<uint8_t>(m_eventListeners | bits);
    onTextEventListenerChange(bits, true);
}

void UIWidget::removeEventListener(int bits)
{
    if (!hasEventListener(bits))
        return;
    m_eventListeners = static_cast<uint8_t>(m_eventListeners & ~bits);
    onTextEventListenerChange(bits, false);
}

namespace
{
    // The Lua field's result as a bool: false without Lua or without the field.
    template<typename... Args>
    bool handledByLua(UIWidget& widget, const std::string& field, const Args&... args)
    {
        return g_lua.isInitialized() && widget.callLuaField<bool>(field, args...);
    }
}

void UIWidget::onHoverChange(bool hovered)
{
    if (g_lua.isInitialized())
        callLuaField("onHoverChange", hovered);
}

bool UIWidget::onDragEnter(const Point& mousePos)
{
    return handledByLua(*this, "onDragEnter", mousePos);
}

bool UIWidget::onDragLeave(const UIWidgetPtr& droppedWidget, const Point& mousePos)
{
    return handledByLua(*this, "onDragLeave", droppedWidget, mousePos);
}

bool UIWidget::onDragMove(const Point& mousePos, const Point& mouseMoved)
{
    return handledByLua(*this, "onDragMove", mousePos, mouseMoved);
}

bool UIWidget::onDrop(const UIWidgetPtr& draggedWidget, const Point& mousePos)
{
    return handledByLua(*this, "onDrop", draggedWidget, mousePos);
}

bool UIWidget::onKeyText(const std::string& keyText)
{
    return handledByLua(*this, "onKeyText", keyText);
}

bool UIWidget::onKeyDown(Fw::Key keyCode, int keyboardModifiers)
{
    return handledByLua(*this, "onKeyDown", static_cast<int>(keyCode), keyboardModifiers);
}

bool UIWidget::onKeyPress(Fw::Key keyCode, int keyboardModifiers, int autoRepeatTicks)
{
    return handledByLua(*this, "onKeyPress", static_cast<int>(keyCode), keyboardModifiers, autoRepeatTicks);
}

bool UIWidget::onKeyUp(Fw::Key keyCode, int keyboardModifiers)
{
    return handledByLua(*this, "onKeyUp", static_cast<int>(keyCode), keyboardModifiers);
}

// A left press may count as the second half of a double click before it is reported as a press. A
// press 200 ms after the first still counts; one at 201 ms starts a new pair. A consumed double
// click returns early, so neither the stored position nor the Lua press handler sees it.
bool UIWidget::onMousePress(const Point& mousePos, Fw::MouseButton button)
{
    if (button == Fw::MouseLeftButton) {
        if (!m_clickTimer.running() || m_clickTimer.ticksElapsed() > DoubleClickMs) {
            m_clickTimer.restart();
        } else {
            // A consumed double click leaves the timer running; one that is
            // not consumed lets a third press start a new pair.
            if (onDoubleClick(mousePos))
                return true;
            m_clickTimer.stop();
        }
        m_lastClickPosition = mousePos;
    }
    return handledByLua(*this, "onMousePress", mousePos, static_cast<int>(button));
}

bool UIWidget::onMouseRelease(const Point& mousePos, Fw::MouseButton button)
{
    return handledByLua(*this, "onMouseRelease", mousePos, static_cast<int>(button));
}

bool UIWidget::onMouseMove(const Point& mousePos, const Point& mouseMoved)
{
    return handledByLua(*this, "onMouseMove", mousePos, mouseMoved);
}

bool UIWidget::onMouseWheel(const Point& mousePos, Fw::MouseWheelDirection direction)
{
    return handledByLua(*this, "onMouseWheel", mousePos, static_cast<int>(direction));
}

bool UIWidget::onClick(const Point& mousePos)
{
    // The text click comes in addition to the plain click: its result is not used, and onClick is
    // called in either case. The position is looked up only for widgets that listen for it.
    if (hasEventListener(Fw::EventTextClick) && g_lua.isInitialized()) {
        const std::string text = getTextByPos(mousePos);
        if (!text.empty())
            callLuaField("onTextClick", text, mousePos);
    }
    return handledByLua(*this, "onClick", mousePos);
}

bool UIWidget::onDoubleClick(const Point& mousePos)
{
    return handledByLua(*this, "onDoubleClick", mousePos);
}

void UIWidget::onTextHoverChange(const std::string& text, bool hovered)
{
    if (g_lua.isInitialized())
        callLuaField("onTextHoverChange", text, hovered);
}
