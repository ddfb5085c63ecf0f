#pragma once

#include "stdext/geometry.h"
#include "ui/uicss.h"

class UIWidget;

// Helpers the HTML box sizing, flex and table layouts share.
namespace htmlbox
{
    // Dirty, of a computed unit, and not computed in the current pass.
    bool isStale(const CssSize& size);
    // Records an extent the layout computed, fresh in the current pass.
    void record(CssSize& size, int extent);
    // Forces a recomputation on the next layout.
    void markDirty(CssSize& size);

    int measureContentWidth(UIWidget& widget);
    int measureContentHeight(UIWidget& widget);

    // The widget's text and the size it was laid out to.
    bool hasText(const UIWidget& widget);
    Size textSize(const UIWidget& widget);
}
