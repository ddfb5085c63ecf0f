#pragma once

#include <cstdint>
#include <string_view>

#include "ui/uicss.h"

class UIWidget;

// Helpers the HTML box sizing, flex and table layouts share.
namespace htmlbox
{
    // CSS numbers are read as at most this many pixels (or percent) either
    // way: far past any screen, and the layout's sums of them stay in int.
    constexpr int64_t MaxLength = 1'000'000;
    // The lenient number of a CSS value ("12px" is 12), within MaxLength.
    int readLength(std::string_view text);
    // A layout's double as whole pixels, rounded half away from zero; NaN
    // is 0 and the rest is held within a billion, so no conversion overflows.
    int toPixels(double value);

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
