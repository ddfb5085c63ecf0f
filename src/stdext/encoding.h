#pragma once

// Conversions between the program's UTF-8 texts and the encodings met at its
// borders. Invalid input never throws: the result is empty instead.

#include <string>
#include <string_view>

namespace stdext {

std::u16string utf8_to_utf16(std::string_view text);
std::string utf16_to_utf8(std::u16string_view text);

// Every byte becomes the code point of the same value.
std::string latin1_to_utf8(std::string_view text);
std::u16string latin1_to_utf16(std::string_view text);

// Keeps the printable Latin-1 code points plus tab, line feed and carriage return.
std::string utf8_to_latin1(std::string_view text);
std::string utf16_to_latin1(std::u16string_view text);

bool is_valid_utf8(std::string_view text);

} // namespace stdext
