#pragma once

#include <string_view>

#include "ui/uiconstants.h"

namespace Fw
{
    // A state name of a style block ("hover", "!disabled" without the "!");
    // lower-cased and trimmed first; InvalidState for anything else.
    WidgetState translateState(std::string_view name);
    // "first", "last"; anything else is none.
    AutoFocusPolicy translateAutoFocusPolicy(std::string_view name);
}
