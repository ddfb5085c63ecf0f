#pragma once

#include <string_view>

#include "stdext/string.h"

// The parser and the variable resolver read views, never copies.
namespace kzml {

inline std::string_view trimmed(std::string_view text)
{
    return stdext::trimmed_view(text);
}

inline std::string_view unquoted(std::string_view text)
{
    return stdext::unquoted_view(text);
}

} // namespace kzml
