/*
 * Defines alignment as bits on two axes, left, right and horizontal centre on one, top, bottom and
 * vertical centre on the other, so that one value can hold a choice for both.
 */
#pragma once

#include <cstdint>

namespace Fw
{
    // Where a text or an image sits in its rectangle; bits, combined.
    enum AlignmentFlag : int32_t
    {
        AlignNone = 0,
        AlignLeft = 1,
        AlignRight = 2,
        AlignTop = 4,
        AlignBottom = 8,
        AlignHorizontalCenter = 16,
        AlignVerticalCenter = 32,
        // The joined flags take one bit per axis: 4 | 1 = 5 here, 16 | 32 = 48 for AlignCenter.
        AlignTopLeft = AlignTop | AlignLeft,
        AlignTopRight = AlignTop | AlignRight,
        AlignBottomLeft = AlignBottom | AlignLeft,
        AlignBottomRight = AlignBottom | AlignRight,
        AlignLeftCenter = AlignLeft | AlignVerticalCenter,
        AlignRightCenter = AlignRight | AlignVerticalCenter,
        AlignTopCenter = AlignTop | AlignHorizontalCenter,
        AlignBottomCenter = AlignBottom | AlignHorizontalCenter,
        AlignCenter = AlignHorizontalCenter | AlignVerticalCenter,
    };
}
