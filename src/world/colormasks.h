#pragma once

#include "stdext/color.h"
#include "stdext/geometry.h"

class ThingType;

// The pattern and phase of a look's frame.
struct FramePattern
{
    int x{0};
    int y{0};
    int z{0};
    int phase{0};
};

// The colours of an outfit's four template areas.
struct MaskColors
{
    Color head;
    Color body;
    Color legs;
    Color feet;
};

// Tints the template areas of an outfit look drawn at `dest`: frame layers
// 4 (head), 1 (body), 2 (legs) and 3 (feet) multiplied over it in the
// current draw pool.
void drawColorMasks(ThingType& type, const Point& dest, const FramePattern& pattern, const MaskColors& colors);
