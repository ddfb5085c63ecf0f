#pragma once

// Numbers and their texts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace stdext {

// Lower-case hexadecimal without prefix or leading zeros ("0" for zero).
std::string dec_to_hex(uint64_t value);

// Each byte as two lower-case hexadecimal digits.
std::string hex_encode(std::string_view bytes);

// 0-15 for a hexadecimal digit of either case, -1 for any other byte.
int hex_digit_value(char c);

// Reads the leading hexadecimal digits; bytes after them are ignored. No digit
// or more than 64 bits throws string_error "Invalid hexadecimal input".
uint64_t hex_to_dec(std::string_view text);

// std::stoi and std::stod whose errors carry the texts that callers and logs
// expect: "invalid stoi argument", "stoi argument out of range" (and the same
// with stod).
int stoi(const std::string& text, size_t* end = nullptr, int base = 10);
double stod(const std::string& text, size_t* end = nullptr);

} // namespace stdext
