#include "view/uipositionanchor.h"

#include "view/uiminimap.h"

UIWidgetPtr UIPositionAnchor::getHookedWidget(const UIWidgetPtr&, const UIWidgetPtr& parent)
{
    return parent;
}

int UIPositionAnchor::getHookedPoint(const UIWidgetPtr& hookedWidget, const UIWidgetPtr&)
{
    // Checked: nothing stops a position anchor under another parent.
    const auto minimap = std::dynamic_pointer_cast<UIMinimap>(hookedWidget);
    if (!minimap)
        return 0;
    const Rect r = minimap->getTileRect(m_hookedPosition);
    if (!r.isValid())
        return 0;
    switch (getHookedEdge()) {
        case Fw::AnchorTop: return r.top();
        case Fw::AnchorBottom: return r.bottom();
        case Fw::AnchorLeft: return r.left();
        case Fw::AnchorRight: return r.right();
        case Fw::AnchorVerticalCenter: return r.top() + (r.bottom() - r.top()) / 2;
        case Fw::AnchorHorizontalCenter: return r.left() + (r.right() - r.left()) / 2;
        case Fw::AnchorNone: break;
    }
    return 0;
}
