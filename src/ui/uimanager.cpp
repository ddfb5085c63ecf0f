/*
 * Owns the root widget and decides which widgets hear the input. Keys go to the keyboard receiver,
 * while mouse events are offered to one widget after another until a handler returns true. The
 * pressed, hovered and dragged widgets are kept as members, for HTML widgets also as whole chains,
 * and the change and update methods switch their states and call their handlers. onWidgetDestroy
 * releases the roles a dying widget still holds. init has to come first; once terminate has
 * cleared the root, late input and hover updates do nothing.
 */
#include "ui/uimanager.h"

#include <memory>
#include <vector>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/global.h"
#include "core/stats.h"
#include "core/logger.h"
#include "events/eventdispatcher.h"
#include "events/scheduledevent.h"
#include "lua/luainterface.h"
#include "modules/modulemanager.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/graphics.h"
#include "platform/platformwindow.h"
#include "ui/uitextevent.h"
#include "ui/uiwidget.h"

namespace
{
    Global<UIManager> s_ui;
}

constinit UIManager& g_ui = s_ui.object;

void UIManager::init()
{
    m_rootWidget = std::make_shared<UIWidget>();
    // The search for a positioned ancestor always ends at the root.
    m_rootWidget->setPositionType(PositionType::Relative);
    m_rootWidget->setId("root");
    // inputEvent uses both receivers without a null check as long as there is a root, so they
    // start at the root and return to it when their widget is destroyed.
    m_mouseReceiver = m_rootWidget;
    m_keyboardReceiver = m_rootWidget;

    // The widget report starts at the root and walks the children.
    g_stats.setWidgetInspector({
        [this] { return m_rootWidget.get(); },
        [](UIWidget* widget) {
            // The report works on raw pointers and reads the use count through a weak pointer, so
            // it adds no owner to the counts it shows.
            std::vector<UIWidget*> children;
            for (const UIWidgetPtr& child : widget->getChildren())
                children.push_back(child.get());
            return children;
        },
        [](UIWidget* widget) { return widget->getId(); },
        [](UIWidget* widget) { return widget->getSource(); },
        [](UIWidget* widget) { return static_cast<long>(widget->weak_from_this().use_count()); },
    });
}

void UIManager::terminate()
{
    // The inspector reads m_rootWidget through this manager, so it is taken away before the tree
    // is.
    g_stats.setWidgetInspector({});
    // The root and the receivers are still set while the children go, so an onWidgetDestroy on the
    // way has a root to fall back on.
    if (m_rootWidget)
        m_rootWidget->destroyChildren();
    m_mouseReceiver = nullptr;
    m_keyboardReceiver = nullptr;
    m_rootWidget = nullptr;
    clearStyles();
    m_draggingWidget = nullptr;
    m_hoveredWidget = nullptr;
    m_pressedWidget = nullptr;
    m_hoveredText.clear();
    m_hoveredChain.clear();
    m_pressedChain.clear();
    m_destroyedWidgets.clear();
    m_destroyCheckEvent = nullptr;
}

void UIManager::resize(const Size& size)
{
    if (m_rootWidget)
        m_rootWidget->setRect(Rect(m_rootWidget->getPosition(), size));
}

void UIManager::onWidgetDestroy(const UIWidgetPtr& widget)
{
    const UIWidgetPtr parent = widget->getParent();
    AutoStat stat(1, "UIManager::onWidgetDestroy",
                  parent ? widget->getId() + " (" + parent->getId() + ")" : widget->getId());
    if (m_keyboardReceiver == widget)
        m_keyboardReceiver = m_rootWidget;
    if (m_mouseReceiver == widget)
        m_mouseReceiver = m_rootWidget;
    if (m_hoveredWidget == widget) {
        // Without "now" both calls only queue the work: the search for a new hovered widget runs
        // after the current destruction, and m_hoveredWidget keeps the old one alive until then.
        updateHoveredWidget();
        updateHoveredText();
    }
    if (m_pressedWidget == widget)
        changePressedWidget(nullptr, Point(), true);
    // No drop target is searched at the origin.
    if (m_draggingWidget == widget)
        changeDraggingWidget(nullptr, Point());
    if (widget->isOnHtml()) {
        std::erase(m_pressedChain, widget);
        std::erase(m_hoveredChain, widget);
    }
    // The check for leftover references runs only while module auto reload is on, and leaves out
    // the root.
    if (g_modules.isAutoReloadEnabled() && m_rootWidget && widget != m_rootWidget)
        watchDestroyedWidget(widget);
}

// One garbage collection and one pass for every widget destroyed within a
// second; the list keeps them alive until the pass.
void UIManager::watchDestroyedWidget(const UIWidgetPtr& widget)
{
    m_destroyedWidgets.push_back(widget);
    // A check still waiting takes this widget along: with one destroyed at 0 ms and another at 600
    // ms, both are handled at 1000 ms, the second after only 400 ms.
    if (m_destroyCheckEvent && !m_destroyCheckEvent->isExecuted())
        return;
    m_destroyCheckEvent = g_dispatcher.scheduleEvent([this] {
        g_lua.collectGarbage();
        // Emptied in one step, so widgets destroyed from here on gather in a new list for a check
        // of their own.
        std::deque<UIWidgetPtr> widgets = std::exchange(m_destroyedWidgets, {});
        g_dispatcher.scheduleEvent([widgets = std::move(widgets)] { checkDestroyedWidgets(widgets); }, 1);
    }, 1000);
}

void UIManager::checkDestroyedWidgets(const std::deque<UIWidgetPtr>& widgets)
{
    // A second collection, a turn after the first, so that references Lua gives up late are gone
    // before the count.
    g_lua.collectGarbage();
    for (const UIWidgetPtr& widget : widgets) {
        // The list's own reference is not counted.
        const long holders = widget.use_count() - 1;
        // A use count of 1 gives 0 holders and stays silent; a use count of 3 is reported as 2.
        if (holders > 0)
            g_logger.warning("widget '{}' destroyed but still have {} reference(s) left", widget->getId(), holders);
    }
}

void UIManager::inputEvent(const InputEvent& event)
{
    // Events still queued when the tree is gone have no one to reach.
    if (!m_rootWidget)
        return;
    switch (event.type) {
        case Fw::KeyTextInputEvent:
            m_keyboardReceiver->dispatchKeyText(event.keyText);
            break;
        case Fw::KeyDownInputEvent:
            m_keyboardReceiver->dispatchKeyDown(event.keyCode, static_cast<int>(event.keyboardModifiers));
            break;
        case Fw::KeyPressInputEvent:
            m_keyboardReceiver->dispatchKeyPress(event.keyCode, static_cast<int>(event.keyboardModifiers),
                                                 event.autoRepeatTicks);
            break;
        case Fw::KeyUpInputEvent:
            m_keyboardReceiver->dispatchKeyUp(event.keyCode, static_cast<int>(event.keyboardModifiers));
            break;
        case Fw::MousePressInputEvent:
            mousePress(event);
            break;
        case Fw::MouseReleaseInputEvent:
            mouseRelease(event);
            break;
        case Fw::MouseMoveInputEvent:
            mouseMove(event);
            break;
        case Fw::MouseWheelInputEvent:
            mouseWheel(event);
            break;
        case Fw::NoInputEvent:
            break;
    }
}

// The target lists own their widgets until the event ends, so a handler
// may destroy any of them.
void UIManager::mousePress(const InputEvent& event)
{
    const Point& point = event.mousePos;
    std::deque<UIWidgetPtr> targets;
    const UIWidgetPtr receiver = m_mouseReceiver;
    receiver->collectWidgetsUnderPoint(point, targets, false);

    if (event.mouseButton == Fw::MouseLeftButton && !receiver->hasState(Fw::HiddenState)) {
        UIWidgetPtr clicked = receiver->recursiveGetChildByPos(point, false);
        // Read before a disabled widget is turned into null: a press on a disabled HTML widget
        // must still take the chain branch, where the empty list clears the old chain.
        const bool onHtml = clicked && clicked->isOnHtml();
        if (clicked && !clicked->isEnabled())
            clicked = nullptr;
        if (onHtml)
            changePressedWidgets(clicked ? targets : std::deque<UIWidgetPtr>(), point, true);
        else
            changePressedWidget(clicked, point, true);
    }

    // Each widget is offered the focus just before its press handler. The first handler that
    // returns true ends the walk, so the widgets after it get neither.
    for (const UIWidgetPtr& widget : targets) {
        widget->recursiveFocus(Fw::MouseFocusReason);
        if (widget->onMousePress(point, event.mouseButton))
            break;
    }
}

void UIManager::mouseRelease(const InputEvent& event)
{
    const Point& point = event.mousePos;
    const bool left = event.mouseButton == Fw::MouseLeftButton;
    bool accepted = false;
    // The drag ends before any release handler runs. When the drop is accepted, the release
    // handlers are skipped and the pressed widget is let go without a click.
    if (m_draggingWidget && left)
        accepted = changeDraggingWidget(nullptr, point);

    if (!accepted) {
        std::deque<UIWidgetPtr> targets;
        m_mouseReceiver->collectWidgetsUnderPoint(point, targets, false);
        // The pressed widget hears its release first, wherever it is.
        if (m_pressedWidget) {
            // Taken out of its place before it goes to the front, so it does not hear the same
            // release twice.
            const auto it = std::find(targets.begin(), targets.end(), m_pressedWidget);
            if (it != targets.end())
                targets.erase(it);
            targets.push_front(m_pressedWidget);
        }
        for (const UIWidgetPtr& widget : targets)
            if (widget->onMouseRelease(point, event.mouseButton))
                break;
    }

    // A release that ends an accepted drop is no click.
    if (m_pressedWidget && left) {
        if (m_pressedWidget->isOnHtml())
            changePressedWidgets({}, point, !accepted);
        else
            changePressedWidget(nullptr, point, !accepted);
    }
}

void UIManager::mouseMove(const InputEvent& event)
{
    const Point& point = event.mousePos;
    if (m_pressedWidget && m_pressedWidget->isDraggable() && m_draggingWidget != m_pressedWidget) {
        const Point from = m_pressedWidget->getLastClickPosition();
        const float distance = std::hypot(static_cast<float>(point.x - from.x), static_cast<float>(point.y - from.y));
        // A drag starts 4 pixels from the click: an offset of (3, 2) is about 3.6 and waits, (3,
        // 3) is about 4.2 and starts. The widget gets the position before this move, so at (104,
        // 50) after moving by (4, 0) it is told (100, 50). If it refuses, the next move asks
        // again.
        if (distance >= 4.0f)
            changeDraggingWidget(m_pressedWidget, point - event.mouseMoved);
    }

    updateHoveredWidget(true);
    updateHoveredText(true);

    // The dragged widget is asked first, then the pressed one, and only then those under the
    // mouse. The local copies keep each widget alive if its handler resets the member.
    if (const UIWidgetPtr dragging = m_draggingWidget; dragging && dragging->onDragMove(point, event.mouseMoved))
        return;
    if (const UIWidgetPtr pressed = m_pressedWidget; pressed && pressed->onMouseMove(point, event.mouseMoved))
        return;

    std::deque<UIWidgetPtr> targets;
    m_mouseReceiver->collectMoveTargets(point, targets);
    for (const UIWidgetPtr& widget : targets)
        if (widget->onMouseMove(point, event.mouseMoved))
            break;
}

// The wheel turns what is under the mouse, grab or no grab.
void UIManager::mouseWheel(const InputEvent& event)
{
    std::deque<UIWidgetPtr> targets;
    m_rootWidget->collectWidgetsUnderPoint(event.mousePos, targets, false);
    for (const UIWidgetPtr& widget : targets)
        if (widget->onMouseWheel(event.mousePos, event.wheelDirection))
            break;
}

void UIManager::changePressedWidget(const UIWidgetPtr& newWidget, const Point& clickPos, bool fireClicks)
{
    const UIWidgetPtr old = m_pressedWidget;
    // Switched before the handlers run, so a click handler that comes back to the manager finds
    // the new pressed widget. The old one clicks only if the point is still inside it, so
    // releasing outside a button cancels the click.
    m_pressedWidget = newWidget;
    // A widget destroyed while pressed hears no click.
    if (fireClicks && old && !old->isDestroyed() && old->isEnabled() && old->containsPoint(clickPos))
        old->onClick(clickPos);
    if (newWidget)
        newWidget->updateState(Fw::PressedState);
    if (old)
        old->updateState(Fw::PressedState);
}

void UIManager::changePressedWidgets(const std::deque<UIWidgetPtr>& widgets, const Point& clickPos, bool fireClicks)
{
    const std::deque<UIWidgetPtr> old = std::exchange(m_pressedChain, widgets);
    // The chain runs from the innermost widget outwards. The front one stands for all of it where
    // only a single pressed widget is looked at, as in mouseMove.
    m_pressedWidget = widgets.empty() ? nullptr : widgets.front();
    for (const UIWidgetPtr& widget : widgets)
        if (widget->isEnabled())
            widget->updateState(Fw::PressedState, true);
    // Every widget of the old chain under the release point clicks, the
    // outermost first.
    for (auto it = old.rbegin(); it != old.rend(); ++it) {
        const UIWidgetPtr& widget = *it;
        if (fireClicks && !widget->isDestroyed() && widget->isEnabled() && widget->containsPoint(clickPos))
            widget->onClick(clickPos);
        widget->updateState(Fw::PressedState, false);
    }
}

bool UIManager::changeDraggingWidget(const UIWidgetPtr& newWidget, const Point& point)
{
    const UIWidgetPtr old = m_draggingWidget;
    // Cleared before any handler: if onDrop destroys the dragged widget, onWidgetDestroy no longer
    // finds a drag to end and does not come back in here.
    m_draggingWidget = nullptr;
    bool accepted = false;
    if (old) {
        UIWidgetPtr dropped;
        if (point != Point() && m_rootWidget) {
            for (const UIWidgetPtr& widget : m_rootWidget->recursiveGetChildrenByPos(point)) {
                if (widget->onDrop(old, point)) {
                    dropped = widget;
                    break;
                }
            }
        }
        // The dragged widget has the last word: its onDragLeave gets the widget that took the
        // drop, or null, and its answer is what mouseRelease treats as accepted.
        accepted = old->onDragLeave(dropped, point);
        old->updateState(Fw::DraggingState);
    }
    // A widget that refuses in onDragEnter never becomes the dragged one, and the result stays
    // false.
    if (newWidget && newWidget->onDragEnter(point)) {
        m_draggingWidget = newWidget;
        newWidget->updateState(Fw::DraggingState);
        accepted = true;
    }
    return accepted;
}

void UIManager::updateHoveredWidget(bool now)
{
    // Requests made before the deferred call runs share one search, however many widgets changed
    // in between.
    if (!now) {
        if (m_hoverUpdateScheduled)
            return;
        m_hoverUpdateScheduled = true;
        g_dispatcher.deferEvent([this] { updateHoveredWidget(true); });
        return;
    }
    if (!m_rootWidget)
        return;
    m_hoverUpdateScheduled = false;

    const Point point = g_window.getMousePosition();
    UIWidgetPtr hovered = m_rootWidget->recursiveGetChildByPos(point, false);
    if (hovered && hovered->isOnHtml())
        updateHoveredChain(point);
    // The chain's handlers may have destroyed it.
    if (hovered && (hovered->isDestroyed() || !hovered->isEnabled()))
        hovered = nullptr;
    if (hovered == m_hoveredWidget)
        return;

    const UIWidgetPtr old = m_hoveredWidget;
    m_hoveredWidget = hovered;
    if (old) {
        old->updateState(Fw::HoverState);
        old->onHoverChange(false);
        // The old widget is told that its text is left, and the stored text is cleared, so the
        // next text update starts afresh for the new widget.
        if (old->hasEventListener(Fw::EventTextHover) && !m_hoveredText.empty()) {
            old->onTextHoverChange(m_hoveredText, false);
            m_hoveredText.clear();
        }
    }
    if (hovered) {
        hovered->updateState(Fw::HoverState, true);
        hovered->onHoverChange(true);
    }
}

void UIManager::updateHoveredChain(const Point& point)
{
    std::deque<UIWidgetPtr> widgets;
    m_mouseReceiver->collectWidgetsUnderPoint(point, widgets, false);
    const auto holds = [](const std::deque<UIWidgetPtr>& chain, const UIWidgetPtr& widget) {
        return std::find(chain.begin(), chain.end(), widget) != chain.end();
    };
    // The handlers may destroy widgets of either chain, which takes them out
    // of the stored one: the walks go over copies, and a widget destroyed on
    // the way hears nothing more.
    const std::deque<UIWidgetPtr> left = m_hoveredChain;
    // Only the difference between the chains is reported: going from {a, list, page} to {b, list,
    // page}, a hears the leave and b the enter, while list and page hear nothing. Leaves run from
    // the outermost widget inwards, enters from the innermost outwards.
    for (auto it = left.rbegin(); it != left.rend(); ++it) {
        const UIWidgetPtr& widget = *it;
        if (!widget->isDestroyed() && !holds(widgets, widget)) {
            widget->updateState(Fw::HoverState, false);
            widget->onHoverChange(false);
        }
    }
    for (const UIWidgetPtr& widget : widgets) {
        if (!widget->isDestroyed() && widget->isEnabled() && !holds(left, widget)) {
            widget->updateState(Fw::HoverState, true);
            widget->onHoverChange(true);
        }
    }
    // onWidgetDestroy erases from the stored chain, which is still the old one during the walks,
    // so widgets destroyed meanwhile have to be dropped from the new chain here.
    std::erase_if(widgets, [](const UIWidgetPtr& widget) { return widget->isDestroyed(); });
    m_hoveredChain = std::move(widgets);
}

void UIManager::updateHoveredText(bool now)
{
    if (!m_hoveredWidget || (!now && m_textHoverUpdateScheduled))
        return;
    if (!now) {
        m_textHoverUpdateScheduled = true;
        g_dispatcher.deferEvent([this] { updateHoveredText(true); });
        return;
    }
    m_textHoverUpdateScheduled = false;
    if (!m_rootWidget || !m_hoveredWidget->hasEventListener(Fw::EventTextHover))
        return;
    const std::string text = m_hoveredWidget->getTextByPos(g_window.getMousePosition());
    if (text == m_hoveredText)
        return;
    // Stored before the handlers run, so an update started by one of them compares with the new
    // text. Going from "a" to "b" reports leaving "a" first and then entering "b"; an empty text
    // means none and is not reported.
    const std::string old = std::exchange(m_hoveredText, text);
    // Both calls go to the same widget, even if the first handler changes m_hoveredWidget.
    const UIWidgetPtr hovered = m_hoveredWidget;
    if (!old.empty())
        hovered->onTextHoverChange(old, false);
    if (!text.empty())
        hovered->onTextHoverChange(text, true);
}

void UIManager::updateHoverUnderMouse(const UIWidgetPtr& widget)
{
    // For changes that happen while the mouse stands still, when no move event refreshes the
    // hover. Both updates are deferred, so calling this for many widgets in a row stays cheap.
    if (widget && widget->containsPoint(g_window.getMousePosition())) {
        updateHoveredWidget();
        updateHoveredText();
    }
}
