#pragma once

// Base64 with the standard alphabet and "=" padding.

#include <string>
#include <string_view>

namespace stdext {

std::string base64_encode(std::string_view bytes);

// Accepts only the padded standard form (no blanks, line breaks or URL-safe
// symbols); anything else gives the empty string.
std::string base64_decode(std::string_view text);

} // namespace stdext
