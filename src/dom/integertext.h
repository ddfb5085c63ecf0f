#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace html {

// A signed 32-bit number read the way the C library reads one: leading
// white space, a sign, in base 16 an optional "0x", then digits up to the
// first byte that is not one. Empty without digits or out of range.
std::optional<int32_t> readInteger(std::string_view text, int base);

}
