#include "ui/uiwidget.h"

#include <atomic>
#include <string_view>

#include <fmt/format.h>

#include "core/stats.h"
#include "core/logger.h"
#include "events/eventdispatcher.h"
#include "lua/luacalls.h"
#include "lua/luainterface.h"
#include "platform/platform.h"
#include "ui/uimanager.h"
#include "ui/uiwidgetimagestate.h"

namespace
{
    std::atomic<uint32_t> s_widgetCounter{0};

    bool isLibrarySource(std::string_view source)
    {
        for (std::string_view library : {"corelib", "gamelib", "game_bot/functions/ui", "[C]"})
            if (source.find(library) != std::string_view::npos)
                return true;
        return false;
    }

    // "widget" and the widget's number, without a format pass.
    std::string defaultId()
    {
        const fmt::format_int number(++s_widgetCounter);
        std::string id;
        id.reserve(6 + number.size());
        id.append("widget").append(number.data(), number.size());
        return id;
    }

    // The first Lua frame outside the framework's library modules, at most
    // seven levels up.
    std::string creationSource()
    {
        if (!g_lua.isInitialized())
            return {};
        std::string source = g_lua.getSourceLocation(2);
        for (int level = 3; level <= 7 && isLibrarySource(source); ++level) {
            std::string next = g_lua.getSourceLocation(level);
            if (next.size() <= 3)
                break;
            source = std::move(next);
        }
        return source;
    }
}

UIWidget::UIWidget() :
    m_id(defaultId()),
    m_source(creationSource())
{
    setProp(PropExplicitlyEnabled | PropExplicitlyVisible | PropFocusable | PropFirstOnStyle, true);
    // The first press of a widget is never the second of a double click.
    m_clickTimer.stop();
    initText();
    g_stats.addWidget(this, m_statsLink);
}

UIWidget::~UIWidget()
{
    g_stats.removeWidget(m_statsLink);
}

void UIWidget::setProp(uint64_t bits, bool on, bool notify)
{
    const uint64_t before = m_props;
    m_props = on ? (m_props | bits) : (m_props & ~bits);
    if (notify && before != m_props && g_lua.isInitialized())
        callLuaField("onPropertyChange", static_cast<double>(bits), on);
}

bool UIWidget::hasState(int state) const
{
    if (state == Fw::InvalidState)
        return false;
    return (m_states & static_cast<uint32_t>(state)) != 0;
}

bool UIWidget::setState(Fw::WidgetState state, bool on)
{
    if (state == Fw::InvalidState)
        return false;
    const uint32_t before = m_states;
    m_states = on ? (m_states | state) : (m_states & ~static_cast<uint32_t>(state));
    if (before == m_states)
        return false;
    updateStyle();
    return true;
}

void UIWidget::updateState(Fw::WidgetState state, bool value)
{
    if (!isDestroyed())
        updateState(state, value, peekParent());
}

namespace
{
    // The order updateStates recomputes the states in.
    constexpr Fw::WidgetState UpdateOrder[] = {Fw::ActiveState,   Fw::FocusState,    Fw::HoverState,     Fw::PressedState,
                                               Fw::DisabledState, Fw::CheckedState,  Fw::OnState,        Fw::FirstState,
                                               Fw::MiddleState,   Fw::LastState,     Fw::AlternateState, Fw::DraggingState,
                                               Fw::HiddenState,   Fw::MobileState};

    // Checked and on have no rule: only their setters change them.
    constexpr uint32_t UnruledStates = Fw::CheckedState | Fw::OnState;
    // A change of these reaches the children first.
    constexpr uint32_t AncestralStates = Fw::ActiveState | Fw::DisabledState | Fw::HiddenState;
    // The states whose change runs nothing but the style update.
    constexpr uint32_t QuietStates = Fw::FocusState | Fw::HoverState | Fw::PressedState | Fw::FirstState |
                                     Fw::MiddleState | Fw::LastState | Fw::AlternateState | Fw::DraggingState |
                                     Fw::MobileState;
}

uint32_t UIWidget::ruledStates(uint32_t wanted, bool value, const UIWidget* parent) const
{
    uint32_t on = 0;
    // One walk up the chain reads the explicit flags of the widget and its
    // ancestors, and whether each is its parent's focused child. From the
    // flags, not the parent's bits: the children recompute before their
    // parent stores its own.
    if (wanted & (Fw::ActiveState | Fw::DisabledState | Fw::HiddenState)) {
        bool enabled = true;
        bool visible = true;
        bool focused = true;
        for (const UIWidget *widget = this, *up = parent; widget; widget = up, up = up ? up->peekParent() : nullptr) {
            enabled = enabled && widget->isExplicitlyEnabled();
            visible = visible && widget->isExplicitlyVisible();
            focused = focused && (!up || up->getFocusedChild().get() == widget);
        }
        if (enabled && focused)
            on |= Fw::ActiveState;
        if (!enabled)
            on |= Fw::DisabledState;
        if (!visible)
            on |= Fw::HiddenState;
    }
    if ((wanted & Fw::FocusState) && parent && parent->getFocusedChild().get() == this)
        on |= Fw::FocusState;
    if (wanted & Fw::HoverState) {
        const bool hovered = g_ui.getHoveredWidget().get() == this && !hasState(Fw::DisabledState);
        if (isOnHtml() ? value : hovered)
            on |= Fw::HoverState;
    }
    if ((wanted & Fw::PressedState) && (isOnHtml() ? value : g_ui.getPressedWidget().get() == this))
        on |= Fw::PressedState;
    if (wanted & (Fw::FirstState | Fw::MiddleState | Fw::LastState | Fw::AlternateState)) {
        const int count = parent ? parent->getChildCount() : 0;
        if (parent && m_childIndex == 1)
            on |= Fw::FirstState;
        if (!parent || (m_childIndex != 1 && m_childIndex != count))
            on |= Fw::MiddleState;
        if (parent && m_childIndex == count)
            on |= Fw::LastState;
        if (parent && (m_childIndex % 2) == 1)
            on |= Fw::AlternateState;
    }
    if ((wanted & Fw::DraggingState) && g_ui.getDraggingWidget().get() == this)
        on |= Fw::DraggingState;
    if ((wanted & Fw::MobileState) && g_platform.getDevice().type == Platform::Mobile)
        on |= Fw::MobileState;
    return on & wanted;
}

bool UIWidget::updateState(Fw::WidgetState state, bool value, const UIWidget* parent)
{
    const uint32_t bit = static_cast<uint32_t>(state);
    if (bit & UnruledStates)
        return false;
    const bool newValue = ruledStates(bit, value, parent) != 0;

    // The children's handlers may have moved this widget too.
    const bool childrenUpdated = (bit & AncestralStates) && newValue != hasState(state) && !m_children.empty();
    if (childrenUpdated)
        for (const UIWidgetPtr& child : UIWidgetList(m_children.begin(), m_children.end()))
            child->updateState(state);

    if (!setState(state, newValue))
        return childrenUpdated;
    if (state == Fw::HiddenState)
        onVisibilityChange(!newValue);
    else if (state == Fw::DisabledState && !newValue && hasState(Fw::HoverState))
        g_ui.updateHoveredWidget();
    return true;
}

void UIWidget::updateStates()
{
    if (isDestroyed())
        return;
    // The parent is looked up again only after a change, whose handlers
    // may have moved the widget.
    const UIWidget* parent = peekParent();
    // While no handler has run, the rules read what they read here: a
    // state they give its current value is passed over, as updateState
    // would change nothing.
    const uint32_t ruled = ruledStates(~UnruledStates, false, parent);
    if (ruled == (m_states & ~UnruledStates))
        return;
    bool quiet = true;
    for (Fw::WidgetState state : UpdateOrder) {
        if (isDestroyed())
            return;
        if (quiet) {
            if (((ruled ^ m_states) & ~UnruledStates & state) == 0)
                continue;
            // A change of a quiet state without a style runs no handler.
            quiet = (state & QuietStates) != 0 && !m_style;
        }
        if (updateState(state, false, parent))
            parent = peekParent();
        quiet = quiet && !m_style;
    }
}

void UIWidget::updateChildrenIndexStates()
{
    if (isDestroyed() || hasProp(PropIndexStatesPending))
        return;
    setProp(PropIndexStatesPending, true);
    // The event holds the widget until it has run.
    g_dispatcher.deferEvent([self = static_self_cast()] {
        for (const UIWidgetPtr& child : UIWidgetList(self->m_children.begin(), self->m_children.end())) {
            child->updateState(Fw::FirstState);
            child->updateState(Fw::MiddleState);
            child->updateState(Fw::LastState);
            child->updateState(Fw::AlternateState);
        }
        self->setProp(PropIndexStatesPending, false);
    });
}

void UIWidget::setId(const std::string& id)
{
    if (id == m_id)
        return;
    const UIWidgetPtr parent = getParent();
    if (parent) {
        // The new id may be a sibling's: from here the map keeps the order
        // in which children took their ids.
        parent->mapChildIds();
        if (g_lua.isInitialized()) {
            parent->clearLuaField(m_id);
            parent->setLuaField(id, static_self_cast());
        }
        parent->forgetChildId(static_self_cast(), m_id);
    }
    m_id = id;
    if (parent)
        parent->rememberChildId(static_self_cast());
    setProp(PropCustomId, true);
    if (g_lua.isInitialized())
        callLuaField("onIdChange", id);
}

void UIWidget::setEnabled(bool enabled)
{
    if (enabled == isExplicitlyEnabled())
        return;
    setProp(PropExplicitlyEnabled, enabled);
    updateState(Fw::DisabledState);
    updateState(Fw::ActiveState);
    if (g_lua.isInitialized())
        callLuaField("onEnabled", enabled);
}

void UIWidget::setVisible(bool visible)
{
    if (visible == isExplicitlyVisible())
        return;
    setProp(PropExplicitlyVisible, visible);
    if (!visible && isFocused())
        if (const UIWidgetPtr parent = getParent())
            parent->focusPreviousChild(Fw::ActiveFocusReason, true);
    updateParentLayout();
    updateState(Fw::ActiveState);
    updateState(Fw::HiddenState);
    g_ui.updateHoverUnderMouse(static_self_cast());
}

void UIWidget::setFocusable(bool focusable)
{
    if (focusable == isFocusable())
        return;
    setProp(PropFocusable, focusable);
    const UIWidgetPtr parent = getParent();
    if (!parent)
        return;
    if (focusable && !parent->getFocusedChild() && parent->getAutoFocusPolicy() != Fw::AutoFocusNone)
        focus();
    else if (!focusable && isFocused())
        parent->focusPreviousChild(Fw::ActiveFocusReason, true);
}

void UIWidget::onFocusChange(bool focused, Fw::FocusReason reason)
{
    if (g_lua.isInitialized())
        callLuaField("onFocusChange", focused, static_cast<int>(reason));
}

void UIWidget::onChildFocusChange(const UIWidgetPtr& focusedChild, const UIWidgetPtr& unfocusedChild,
                                  Fw::FocusReason reason)
{
    if (g_lua.isInitialized())
        callLuaField("onChildFocusChange", focusedChild, unfocusedChild, static_cast<int>(reason));
}

void UIWidget::onVisibilityChange(bool visible)
{
    if (!isAnchored() && !isOnHtml())
        bindRectToParent();
    if (g_lua.isInitialized())
        callLuaField("onVisibilityChange", visible);
}

// Generated images.

void UIWidget::setImageTexture(const TexturePtr& texture)
{
    invalidateImageCoords();
    ImageState& image = m_image.edit();
    image.source.clear();
    image.texture = texture;
}
