/*
 * Writes integers and bytes as hexadecimal, reads hexadecimal numbers, and wraps the standard
 * number parsers. Both writers share one digit table. Bad hexadecimal input throws string_error,
 * while the parser wrappers keep the standard exception types and replace only their texts.
 */
#include "stdext/math.h"

#include <stdexcept>

#include "stdext/exception.h"

namespace stdext {

namespace {

constexpr char HexDigits[] = "0123456789abcdef";

} // namespace

std::string hex_encode(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // Where char is signed, a byte such as 0xFF would otherwise shift to a negative table
        // index.
        const auto byte = static_cast<unsigned char>(c);
        text.push_back(HexDigits[byte >> 4]);
        text.push_back(HexDigits[byte & 0x0F]);
    }
    return text;
}

int hex_digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string dec_to_hex(uint64_t value)
{
    char buffer[16];
    size_t begin = sizeof(buffer);
    // Fills the buffer from its end, lowest digit first. Testing after the first round gives "0"
    // for zero, and 16 digits hold any 64-bit value.
    do {
        buffer[--begin] = HexDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    return std::string(buffer + begin, sizeof(buffer) - begin);
}

uint64_t hex_to_dec(std::string_view text)
{
    uint64_t value = 0;
    size_t count = 0;
    for (const char c : text) {
        const int digit = hex_digit_value(c);
        if (digit < 0)
            break;
        // Once the top four bits are in use, another digit would push them out. Leading zeros do
        // not count toward this limit.
        if (value >> 60 != 0)
            throw string_error("Invalid hexadecimal input");
        value = value * 16 + static_cast<uint64_t>(digit);
        ++count;
    }
    if (count == 0)
        throw string_error("Invalid hexadecimal input");
    return value;
}

int stoi(const std::string& text, size_t* end, int base)
{
    try {
        return std::stoi(text, end, base);
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument("invalid stoi argument");
    } catch (const std::out_of_range&) {
        throw std::out_of_range("stoi argument out of range");
    }
}

double stod(const std::string& text, size_t* end)
{
    try {
        return std::stod(text, end);
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument("invalid stod argument");
    } catch (const std::out_of_range&) {
        throw std::out_of_range("stod argument out of range");
    }
}

} // namespace stdext
