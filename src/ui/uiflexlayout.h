#pragma once

#include <cstdint>

#include "stdext/geometry.h"
#include "ui/uianchorlayout.h"

// The layout of a flex container (display flex or inline-flex): its flex
// pass sizes and places the in-flow items, which carry no anchors; the
// anchors of its base place the absolutely placed children. The box sizing
// of HTML widgets runs the pass where the container's inputs change; an
// update of the layout itself places the anchored children.
class UIFlexLayout : public UIAnchorLayout
{
public:
    using UIAnchorLayout::UIAnchorLayout;

    bool isUIFlexLayout() const override { return true; }

    // Places the items of `container` now through its flex layout; nothing
    // for a widget without one, a container being placed already, or one
    // nested in more flex layouts than MaxFlexDepth (logged).
    static void layOut(UIWidget& container);
    // Whether the flex pass of `container` is running.
    static bool isLayingOut(const UIWidget& container);
    // A container moved as a whole takes its items along.
    static void moveItems(UIWidget& container, const Point& offset);

    void layOut();
    bool isLayingOut() const { return m_layingOut; }

private:
    // What a flex pass of the container reads, hashed.
    uint64_t inputSignature(const UIWidget& container) const;

    bool m_layingOut{false};
    // The inputs the last passes left, newest first; 0 is none.
    uint64_t m_signatures[4]{};
};
