#include "view/uipositionanchor.h"

#include <algorithm>
#include <cstdint>

#include "view/uiminimap.h"
#include "world/minimap.h"

namespace {

// In 64 bits: a tile rect saturated at a huge zoom spans all 32.
int middle(int from, int to)
{
    return static_cast<int>(from + (int64_t{to} - from) / 2);
}

// A widget on an edge keeps a size that fits in 32 bits.
int edge(int value)
{
    return std::clamp(value, -Minimap::EdgeLimit, Minimap::EdgeLimit);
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
        case Fw::AnchorTop: return edge(r.top());
        case Fw::AnchorBottom: return edge(r.bottom());
        case Fw::AnchorLeft: return edge(r.left());
        case Fw::AnchorRight: return edge(r.right());
        case Fw::AnchorVerticalCenter: return middle(r.top(), r.bottom());
        case Fw::AnchorHorizontalCenter: return middle(r.left(), r.right());
        case Fw::AnchorNone: break;
    }
    return 0;
}
