#pragma once

#include "ui/uiconstants.h"
#include "ui/declarations.h"

// The CSS rules the anchor layout adds for widgets of HTML documents:
// margin collapsing between blocks, the line of inline elements, centred
// inline content and the relative and absolute offsets. Anchors alone
// give a widget its hooked point plus its margin; these give the offset.
namespace anchorhtml
{
    // What the inline widgets that share a line with the placed one add.
    struct Line
    {
        int top{0};
        int shift{0};
    };

    Line lineOf(const UIWidget& widget, const UIWidget& parent);

    // The offset from the hooked point for each anchored edge. `hookedIsRef`
    // tells that the hooked widget is the parent or the containing block
    // rather than a sibling; `crossEdge` that the anchored and the hooked
    // edge differ.
    int leftOffset(const UIWidget& widget, const UIWidget& hooked, bool hookedIsRef, bool crossEdge);
    int rightOffset(const UIWidget& widget, const UIWidget& hooked);
    int topOffset(const UIWidget& widget, const UIWidget& hooked, bool hookedIsRef, bool crossEdge, const Line& line);
    int bottomOffset(const UIWidget& widget, const UIWidget& hooked, bool hookedIsRef);
    int horizontalCenterOffset(const UIWidget& widget, const Line& line);

    // Whether an absolute widget hangs this edge on its containing block.
    bool usesContainingBlock(const UIWidget& widget, Fw::AnchorEdge edge);
}
