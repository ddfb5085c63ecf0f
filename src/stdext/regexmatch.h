#pragma once

#include <string>
#include <vector>

namespace stdext {

using RegexRows = std::vector<std::vector<std::string>>;

// Every match of an ECMAScript pattern, each search on the rest of the text
// after the previous match: the whole match, then every group ("" for a
// group that took no part). At most 10000 rows; a bad pattern ends the
// search quietly. Texts and patterns too long to match safely, or a
// matching thread that cannot start, throw stdext::exception.
RegexRows regex_match_all(const std::string& text, const std::string& pattern);

} // namespace stdext
