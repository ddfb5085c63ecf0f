#include "view/uipositionanchor.h"

#include <cstdint>

#include "view/uiminimap.h"

namespace {

// In 64 bits: a tile rect saturated at a huge zoom spans all 32.
int middle(int from, int to)
{
    return static_cast<int>(from + (int64_t{to} - from) / 2);
}

} // namespace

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
        case Fw::AnchorVerticalCenter: return middle(r.top(), r.bottom());
        case Fw::AnchorHorizontalCenter: return middle(r.left(), r.right());
        case Fw::AnchorNone: break;
    }
    return 0;
}
