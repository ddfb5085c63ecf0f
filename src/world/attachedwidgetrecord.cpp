#include "world/attachedwidgetrecord.h"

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
