#pragma once

#include <string_view>

#include "ui/uiconstants.h"

// The words of style files and Lua for the toolkit's enumerations. None
// fails: an unknown word gives the fallback named.
namespace Fw
{
    // "topLeft", "bottom", "center" ... in any case, blanks ignored; else AlignNone.
    AlignmentFlag translateAlignment(std::string_view text);
    // "top", "verticalCenter" ... in any case, blanks ignored; else AnchorNone.
    AnchorEdge translateAnchorEdge(std::string_view text);
    // "first", "last" in any case, trimmed; anything else is none.
    AutoFocusPolicy translateAutoFocusPolicy(std::string_view text);
    // CSS placements: "auto" or "" give AlignNone, "top-left", "center-right",
    // "middle" ... in any case; blanks count; else AlignTopLeft.
    AlignmentFlag translateCssAlignment(std::string_view text);
    // A state name of a style block ("hover", "!disabled" without the "!");
    // in any case, trimmed; InvalidState for anything else.
    WidgetState translateState(std::string_view text);
}
