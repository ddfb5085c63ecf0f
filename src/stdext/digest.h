#pragma once

// Message digests of byte strings, as raw bytes or lower-case hexadecimal.

#include <string>
#include <string_view>

namespace stdext {

// Raw digests (16, 20 and 32 bytes). Throw std::bad_alloc when the library
// cannot run, rather than hand out a wrong value.
std::string md5(std::string_view data);
std::string sha1(std::string_view data);
std::string sha256(std::string_view data);

std::string md5_hex(std::string_view data);
std::string sha256_hex(std::string_view data);

// True when `expectedHex` is a 32-digit MD5 or a 64-digit SHA-256 (either
// letter case) of the data. Any other text never matches.
bool matches_digest(std::string_view data, std::string_view expectedHex);

} // namespace stdext
