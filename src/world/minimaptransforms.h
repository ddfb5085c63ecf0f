#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "stdext/geometry.h"
#include "world/position.h"

// A minimap view of a screen rect around a camera at a scale: the tiles it
// shows and the offsets that centre them in the rect. The drawing and the
// transforms share it. It computes in doubles, whose 53 bits hold every
// integer of a real view exactly and whose range keeps extreme scales
// defined; results saturate to 32 bits.
struct MinimapView
{
    MinimapView(const Rect& screenRect, const Position& camera, float scale);

    static double truncate(double value) { return std::trunc(value); }
    // Clamped to the 32-bit range; NaN gives 0.
    static int32_t saturate(double value)
    {
        if (std::isnan(value))
            return 0;
        return static_cast<int32_t>(std::clamp<double>(value, std::numeric_limits<int32_t>::min(),
                                                       std::numeric_limits<int32_t>::max()));
    }

    double screenLeft, screenTop, screenRight, screenBottom;
    double scale;
    double left, top, right, bottom;
    double offsetX, offsetY;
};
