#pragma once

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

    // A text node, or an element whose node's "inherit-text" is "true":
    // it shows text across its parent's width.
    bool inheritsText(const UIWidget& widget);
    // Its width is auto or a percentage, or its height a percentage: the
    // containing box's inside gives it.
    bool sizedByContainer(const UIWidget& widget);
    // An absolute box or a text: its layout reads the containing box.
    bool placedByContainer(const UIWidget& widget);

    int measureContentWidth(UIWidget& widget);
    int measureContentHeight(UIWidget& widget);
}
