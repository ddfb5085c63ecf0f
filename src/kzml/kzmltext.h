#pragma once

#include <string_view>

#include "stdext/string.h"

// Small text views shared by the parser and the variable resolver.
namespace kzml {

inline std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && stdext::is_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && stdext::is_space(text.back()))
        text.remove_suffix(1);
    return text;
}

// One pair of matching enclosing double or single quotes removed.
inline std::string_view unquoted(std::string_view text)
{
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        return text.substr(1, text.size() - 2);
    return text;
}

} // namespace kzml
