#pragma once

// The launcher's text formats beside fmt: a text between double quotes with
// its control and non-printable characters escaped, and byte counts in
// megabytes with a decimal comma.

#include <cstdint>
#include <string>
#include <string_view>

namespace vask {

std::string quoted(std::string_view text);
// "%.1f MB" of n / 1,048,576 with its first "." replaced by ",".
std::string mb(int64_t n);
// The length of the longest prefix of at most `limit` bytes that ends on a
// whole UTF-8 character.
size_t utf8Prefix(std::string_view text, size_t limit);

} // namespace vask
