#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "stdext/geometry.h"
#include "ui/declarations.h"

class AttachableObject;

// Which object every widget attached on the game map follows, and the
// panel those widgets live in. The client installs the panel lookup at
// start; until then attached widgets keep their parent.
class AttachedWidgetRecord
{
public:
    void setPanelLookup(std::function<UIWidgetPtr()> lookup) { m_panelLookup = std::move(lookup); }
    UIWidgetPtr getPanel() const { return m_panelLookup ? m_panelLookup() : nullptr; }

    bool isWidgetRecorded(const UIWidgetPtr& widget) const { return m_owners.contains(widget); }
    void attachWidgetRecord(const UIWidgetPtr& widget, const std::weak_ptr<AttachableObject>& owner);
    // Forgets the widget and destroys it unless it is destroyed already.
    void detachWidgetRecord(const UIWidgetPtr& widget);
    // Forgets every widget and destroys those not destroyed already.
    void destroyAll();
    void clear()
    {
        m_owners.clear();
        m_placements.clear();
    }
    // Each widget with the object it follows.
    const std::unordered_map<UIWidgetPtr, std::weak_ptr<AttachableObject>>& getOwners() const { return m_owners; }

    // The map's preLoad finds where each widget goes while the interface
    // is recorded on a worker; the turn moves them once that is done.
    void stagePlacement(const UIWidgetPtr& widget, const Point& topLeft) { m_placements.emplace_back(widget, topLeft); }
    // Each staged widget not destroyed since moves there and keeps its size.
    void applyPlacements();

private:
    std::function<UIWidgetPtr()> m_panelLookup;
    std::unordered_map<UIWidgetPtr, std::weak_ptr<AttachableObject>> m_owners;
    std::vector<std::pair<UIWidgetPtr, Point>> m_placements;
};

extern AttachedWidgetRecord& g_attachedWidgets;
