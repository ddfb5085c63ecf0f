#pragma once

#include <string_view>

#include <absl/strings/string_view.h>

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

// A text as a key of an Abseil table: this Abseil build has a string view
// type of its own, which it hashes fast.
inline absl::string_view hashKey(std::string_view text)
{
    return {text.data(), text.size()};
}

} // namespace kzml
