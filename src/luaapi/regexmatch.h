#pragma once

#include <string>
#include <vector>

namespace luaapi {

using RegexRows = std::vector<std::vector<std::string>>;

// Every match of an ECMAScript pattern, each search on the rest of the text
// after the previous match: the whole match, then every group ("" for a
// group that took no part). At most 10000 rows; a bad pattern ends the
// search quietly. Texts and patterns too long to match safely give no rows
// and an error.
RegexRows regexMatch(const std::string& text, const std::string& pattern);

} // namespace luaapi
