#pragma once

// Digests that downloaded files are checked against before they are installed.

#include <string>
#include <string_view>

namespace resources {

// Lower-case hex MD5 or SHA-256 of the data.
std::string md5Hex(std::string_view data);
std::string sha256Hex(std::string_view data);

// True when `expectedHex` is a 32-digit MD5 or a 64-digit SHA-256 (either
// letter case) of the data. Any other text never matches.
bool matchesDigest(std::string_view data, std::string_view expectedHex);

} // namespace resources
