#pragma once

#include <cstdint>
#include <memory>

#include "kzml/declarations.h"
#include "lua/luaobject.h"
#include "ui/declarations.h"

// The base of every layout: places the children of one widget when asked.
// An update asked for during a placement runs once afterwards, in the same
// poll's deferred round, so placements never nest; a placement that keeps
// asking for itself (anchors that never settle) goes on one poll at a time,
// so it cannot hold up the logic thread. The link to the widget is weak:
// a widget owns its layout, never the other way round. Logic thread only.
class UILayout : public LuaObject
{
public:
    explicit UILayout(const UIWidgetPtr& parentWidget);
    ~UILayout() override;

    // The layout's own style keys (a widget style's "layout" block).
    virtual void applyStyle(const KZMLNodePtr& styleNode) {}
    virtual void addWidget(const UIWidgetPtr& widget) {}
    virtual void removeWidget(const UIWidgetPtr& widget) {}

    virtual bool isUIAnchorLayout() const { return false; }
    virtual bool isUIBoxLayout() const { return false; }
    virtual bool isUIHorizontalLayout() const { return false; }
    virtual bool isUIVerticalLayout() const { return false; }
    virtual bool isUIGridLayout() const { return false; }
    virtual bool isUIFlexLayout() const { return false; }
    virtual bool isUITableLayout() const { return false; }

    void update();
    void updateLater();

    // Counted: updates stay off until each disable has its enable. An
    // enable runs no update by itself.
    void disableUpdates() { ++m_updateDisabled; }
    void enableUpdates();

    void setParent(const UIWidgetPtr& parentWidget) { m_parentWidget = parentWidget; }
    UIWidgetPtr getParentWidget() const { return m_parentWidget.lock(); }
    bool isUpdateDisabled() const { return m_updateDisabled > 0; }
    bool isUpdating() const { return m_updating; }

protected:
    // Places the children; true when a child's rectangle changed.
    virtual bool internalUpdate() { return false; }

    // Queues a resize of the parent to `height` (vertical) or `width`
    // (horizontal) for the next turn, when it differs from the current one:
    // never inside the placement that computed it.
    void fitParent(const UIWidgetPtr& parent, int extent, bool vertical);

    // What every setter does: store, then place again.
    template<typename T>
    void store(T& field, const T& value)
    {
        field = value;
        update();
    }

    std::shared_ptr<UILayout> selfLayout() { return std::static_pointer_cast<UILayout>(shared_from_this()); }

    // Takes the place of `previous` at its widget: its disabled
    // updates and the update it had queued; `previous` is left without a
    // parent.
    void takeStateOf(UILayout& previous);

private:
    std::weak_ptr<UIWidget> m_parentWidget;
    uint8_t m_updateDisabled{0};
    bool m_updating{false};
    bool m_updateScheduled{false};
    // Updates asked for by this layout's own placement, one after another.
    uint16_t m_chainedUpdates{0};
};
