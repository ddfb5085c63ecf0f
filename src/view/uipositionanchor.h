#pragma once

#include "ui/uianchorlayout.h"
#include "world/position.h"

// An anchor hooked to the tile of a map position on the minimap that is
// the anchored widget's parent.
class UIPositionAnchor : public UIAnchor
{
public:
    UIPositionAnchor(Fw::AnchorEdge anchoredEdge, const Position& hookedPosition, Fw::AnchorEdge hookedEdge) :
        UIAnchor(anchoredEdge, {}, hookedEdge), m_hookedPosition(hookedPosition)
    {
    }

    // Always the parent.
    UIWidgetPtr getHookedWidget(const UIWidgetPtr& widget, const UIWidgetPtr& parent) override;
    // The edge of the position's tile rect on the minimap; 0 when the
    // hooked widget is no minimap or the tile is not on it.
    int getHookedPoint(const UIWidgetPtr& hookedWidget, const UIWidgetPtr& parent) override;

    const Position& getHookedPosition() const { return m_hookedPosition; }

private:
    Position m_hookedPosition;
};
