#pragma once

#include <string>

// The decimal number at the start of a text, read as std::stoi reads it,
// with the same errors on every standard library: std::invalid_argument
// "invalid stoi argument" for a text that does not begin with a number,
// std::out_of_range "stoi argument out of range" for one outside 32 bits.
int leadingInt(const std::string& text);
