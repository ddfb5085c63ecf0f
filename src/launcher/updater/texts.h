#pragma once

// The launcher's text formats beside fmt: a text between double quotes with
// its control and non-printable characters escaped, byte counts in
// megabytes with a decimal comma, and ASCII lower case.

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
// The text with A to Z lowered and every other byte as it is.
std::string lowerAscii(std::string_view text);

} // namespace vask
