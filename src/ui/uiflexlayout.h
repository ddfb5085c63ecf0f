#pragma once

#include "ui/declarations.h"

// The flex placement of a container's in-flow items. Its absolutely placed
// children stay on the container's anchor layout; the box sizing of HTML
// widgets runs this placement where a container's inputs change.
class UIFlexLayout
{
public:
    // Places the items of `container` now; nothing for a container being
    // placed already, or nested in more flex layouts than MaxFlexDepth
    // (logged).
    static void layOut(UIWidget& container);
};
