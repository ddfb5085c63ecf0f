/*
 * Ties widgets to the objects they follow and moves or destroys them in batches. The record holds
 * each widget strongly but its owner weakly, so an entry never keeps the followed object alive.
 * The batch methods empty the shared containers before touching a widget.
 */
#include "world/attachedwidgetrecord.h"

#include <vector>

#include "core/global.h"
#include "ui/uiwidget.h"

namespace {
Global<AttachedWidgetRecord> s_attachedWidgets;
}
AttachedWidgetRecord& g_attachedWidgets = s_attachedWidgets.object;

void AttachedWidgetRecord::attachWidgetRecord(const UIWidgetPtr& widget, const std::weak_ptr<AttachableObject>& owner)
{
    // Attaching a widget again replaces its owner.
    m_owners[widget] = owner;
}

void AttachedWidgetRecord::detachWidgetRecord(const UIWidgetPtr& widget)
{
    // Erased first, so code run by destroy() finds the widget no longer recorded.
    m_owners.erase(widget);
    if (!widget->isDestroyed())
        widget->destroy();
}

void AttachedWidgetRecord::applyPlacements()
{
    // Moved out: a widget that moves may reach back into the record.
    const std::vector<std::pair<UIWidgetPtr, Point>> placements = std::move(m_placements);
    m_placements.clear();
    for (const auto& [widget, topLeft] : placements) {
        if (widget->isDestroyed())
            continue;
        // The new edges are computed before setRect runs. A widget spanning 10 to 59 and moved to
        // 100 ends at 149.
        const Rect& old = widget->getRect();
        widget->disableUpdateTemporarily();
        widget->setRect(Rect::fromEdges(topLeft.x, topLeft.y, topLeft.x + old.right() - old.left(),
                                        topLeft.y + old.bottom() - old.top()));
    }
}

void AttachedWidgetRecord::destroyAll()
{
    // Copied out: destroying a widget may reach back into the record.
    std::vector<UIWidgetPtr> widgets;
    widgets.reserve(m_owners.size());
    for (const auto& [widget, owner] : m_owners)
        widgets.push_back(widget);
    m_owners.clear();
    m_placements.clear();
    for (const auto& widget : widgets) {
        // Tested inside the loop, as destroying one widget may have destroyed a later one.
        if (!widget->isDestroyed())
            widget->destroy();
    }
}
