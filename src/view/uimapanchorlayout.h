#pragma once

#include "ui/uianchorlayout.h"
#include "world/position.h"

// The minimap's anchor layout: besides siblings, an anchor may hook the
// tile of a map position (`UIPositionAnchor`), so that the widget follows
// it through the minimap's camera, zoom and floor.
class UIMapAnchorLayout : public UIAnchorLayout
{
public:
    using UIAnchorLayout::UIAnchorLayout;

    void addPositionAnchor(const UIWidgetPtr& anchoredWidget, Fw::AnchorEdge anchoredEdge, const Position& position,
                           Fw::AnchorEdge hookedEdge);
    // Left, right, top and bottom to the tile's.
    void fillPosition(const UIWidgetPtr& anchoredWidget, const Position& position);
    // Both centres to the tile's.
    void centerInPosition(const UIWidgetPtr& anchoredWidget, const Position& position);
};
