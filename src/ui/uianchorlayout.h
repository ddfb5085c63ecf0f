#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/uiconstants.h"
#include "ui/uilayout.h"

// Ties an edge of a widget to an edge of the widget named by
// `hookedWidgetId`: "parent", "next", "prev" or a sibling's id.
class UIAnchor : public std::enable_shared_from_this<UIAnchor>
{
public:
    UIAnchor(Fw::AnchorEdge anchoredEdge, std::string hookedWidgetId, Fw::AnchorEdge hookedEdge) :
        m_anchoredEdge(anchoredEdge), m_hookedEdge(hookedEdge), m_hookedWidgetId(std::move(hookedWidgetId))
    {
    }
    virtual ~UIAnchor() = default;

    // The widget the anchor names, seen from `widget` inside `parent`.
    virtual UIWidgetPtr getHookedWidget(const UIWidgetPtr& widget, const UIWidgetPtr& parent);
    // The coordinate of the hooked edge; the parent's edges are those of
    // its padding rectangle, less its virtual offset.
    virtual int getHookedPoint(const UIWidgetPtr& hookedWidget, const UIWidgetPtr& parent);

    Fw::AnchorEdge getAnchoredEdge() const { return m_anchoredEdge; }
    Fw::AnchorEdge getHookedEdge() const { return m_hookedEdge; }
    const std::string& getHookedWidgetId() const { return m_hookedWidgetId; }
    void setHook(std::string hookedWidgetId, Fw::AnchorEdge hookedEdge)
    {
        m_hookedWidgetId = std::move(hookedWidgetId);
        m_hookedEdge = hookedEdge;
    }

private:
    Fw::AnchorEdge m_anchoredEdge;
    Fw::AnchorEdge m_hookedEdge;
    std::string m_hookedWidgetId;
};

// The anchors of one widget, at most one per anchored edge.
class UIAnchorGroup : public std::enable_shared_from_this<UIAnchorGroup>
{
public:
    // Re-hooks the anchor of that edge, or appends one unless the id is
    // "none"; true when something changed.
    bool addAnchor(Fw::AnchorEdge anchoredEdge, const std::string& hookedWidgetId, Fw::AnchorEdge hookedEdge);
    // Replaces the anchor of the same anchored edge, or appends.
    void addAnchor(const UIAnchorPtr& anchor);
    void clear() { m_anchors.clear(); }

    const std::vector<UIAnchorPtr>& getAnchors() const { return m_anchors; }
    bool isUpdated() const { return m_updated; }
    void setUpdated(bool updated) { m_updated = updated; }
    // While the widget's placement runs: anchors that lead back here form
    // a cycle.
    bool isPlacing() const { return m_placing; }
    void setPlacing(bool placing) { m_placing = placing; }

private:
    std::vector<UIAnchorPtr> m_anchors;
    bool m_updated{true};
    bool m_placing{false};
};

// Positions each anchored child by its anchors; edges without an anchor
// keep the child's place and size. A hooked sibling is placed before it is
// read, so one pass reaches the final places. The children of an HTML
// document are anchored by their flow placement: from their CSS values
// and the siblings before them. The flex and table layouts build on it.
class UIAnchorLayout : public UILayout
{
public:
    using UILayout::UILayout;

    // Takes the widget, the anchors and the update state of `previous`,
    // which is left without a parent: a widget whose display asks for
    // another kind of layout keeps its children's anchors.
    void takeOver(UIAnchorLayout& previous);

    // The flow placement of a child of an HTML document
    // (uihtmlplacement.cpp): its anchors from its display, position,
    // float, clear and alignment and the siblings before it.
    void placeInFlow(const UIWidgetPtr& widget);

    void addWidget(const UIWidgetPtr&) override { update(); }
    void removeWidget(const UIWidgetPtr& widget) override { removeAnchors(widget); }
    bool isUIAnchorLayout() const override { return true; }

    void addAnchor(const UIWidgetPtr& anchoredWidget, Fw::AnchorEdge anchoredEdge, const std::string& hookedWidgetId,
                   Fw::AnchorEdge hookedEdge);
    // An anchor of a kind of its own (one that hooks something else than a
    // sibling) into the widget's group, replacing the one on its edge.
    void addCustomAnchor(const UIWidgetPtr& anchoredWidget, const UIAnchorPtr& anchor);
    void removeAnchors(const UIWidgetPtr& anchoredWidget);
    // Also true for a widget whose group holds no anchor.
    bool hasAnchors(const UIWidgetPtr& anchoredWidget) const;
    void centerIn(const UIWidgetPtr& anchoredWidget, const std::string& hookedWidgetId);
    void fill(const UIWidgetPtr& anchoredWidget, const std::string& hookedWidgetId);
    // The widget's group, or null.
    UIAnchorGroupPtr getAnchorGroup(const UIWidgetPtr& anchoredWidget) const;

protected:
    bool internalUpdate() override;
    // Places one widget, first the siblings it hangs on; true when its
    // rectangle changed.
    virtual bool updateWidget(const UIWidgetPtr& widget, const UIAnchorGroupPtr& group);

private:
    struct References;
    // One widget by its anchors, reading the rectangles the others have.
    bool placeWidget(const UIWidgetPtr& widget, const UIAnchorGroupPtr& group, const References& references,
                     const UIWidgetPtr& parent);

    std::unordered_map<UIWidgetPtr, UIAnchorGroupPtr> m_anchorGroups;
};
