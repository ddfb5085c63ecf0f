/*
 * Ties widgets to map positions by wrapping each position in a new UIPositionAnchor for the base
 * layout: one for a single edge, four to fill a tile, two to centre on it.
 */
#include "view/uimapanchorlayout.h"

#include "view/uipositionanchor.h"

void UIMapAnchorLayout::addPositionAnchor(const UIWidgetPtr& anchoredWidget, Fw::AnchorEdge anchoredEdge,
                                          const Position& position, Fw::AnchorEdge hookedEdge)
{
    // The other two methods come through here, so this check covers a null widget for them as
    // well.
    if (!anchoredWidget)
        return;
    addCustomAnchor(anchoredWidget, std::make_shared<UIPositionAnchor>(anchoredEdge, position, hookedEdge));
}

void UIMapAnchorLayout::fillPosition(const UIWidgetPtr& anchoredWidget, const Position& position)
{
    for (const Fw::AnchorEdge edge : {Fw::AnchorLeft, Fw::AnchorRight, Fw::AnchorTop, Fw::AnchorBottom})
        addPositionAnchor(anchoredWidget, edge, position, edge);
}

void UIMapAnchorLayout::centerInPosition(const UIWidgetPtr& anchoredWidget, const Position& position)
{
    addPositionAnchor(anchoredWidget, Fw::AnchorHorizontalCenter, position, Fw::AnchorHorizontalCenter);
    addPositionAnchor(anchoredWidget, Fw::AnchorVerticalCenter, position, Fw::AnchorVerticalCenter);
}
