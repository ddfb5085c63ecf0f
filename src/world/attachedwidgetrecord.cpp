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
    m_owners[widget] = owner;
}

void AttachedWidgetRecord::detachWidgetRecord(const UIWidgetPtr& widget)
{
    m_owners.erase(widget);
    if (!widget->isDestroyed())
        widget->destroy();
}

void AttachedWidgetRecord::destroyAll()
{
    // Copied out: destroying a widget may reach back into the record.
    std::vector<UIWidgetPtr> widgets;
    widgets.reserve(m_owners.size());
    for (const auto& [widget, owner] : m_owners)
        widgets.push_back(widget);
    m_owners.clear();
    for (const auto& widget : widgets) {
        if (!widget->isDestroyed())
            widget->destroy();
    }
}
