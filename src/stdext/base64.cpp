/*
 * Converts bytes to padded base64 text and back. The encoder packs three bytes into 24 bits and
 * writes them as four symbols; the decoder looks each symbol up in a table built at compile time
 * from the same alphabet and collects the bits until a byte is full. Malformed text decodes to an
 * empty string, just as empty text does.
 */
#include "stdext/base64.h"

#include <array>
#include <cstdint>

namespace stdext {

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> makeDecodeTable()
{
    std::array<int8_t, 256> table{};
    // Marks every character outside the alphabet, '=' included, as invalid.
    table.fill(-1);
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(Alphabet[i])] = static_cast<int8_t>(i);
    return table;
}

constexpr auto DecodeTable = makeDecodeTable();

} // namespace

std::string base64_encode(std::string_view bytes)
{
    std::string result;
    result.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The uint8_t casts keep bytes from 0x80 up from being sign-extended over their
        // neighbours.
        const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
        result += Alphabet[v >> 18 & 63];
        result += Alphabet[v >> 12 & 63];
        result += Alphabet[v >> 6 & 63];
        result += Alphabet[v & 63];
    }
    const size_t rest = bytes.size() - i;
    // One byte left gives two symbols and "==", two give three and "=": "M" (0x4D) splits into 19
    // and 16, so "TQ==".
    if (rest > 0) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (rest == 2)
            v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        result += Alphabet[v >> 18 & 63];
        result += Alphabet[v >> 12 & 63];
        result += rest == 2 ? Alphabet[v >> 6 & 63] : '=';
        result += '=';
    }
    return result;
}

std::string base64_decode(std::string_view text)
{
    if (text.size() % 4 != 0)
        return {};

    // At most two closing '=' are set aside; one anywhere else fails the lookup below.
    size_t padding = 0;
    if (!text.empty() && text.back() == '=')
        padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;

    std::string result;
    result.reserve(text.size() / 4 * 3);
    const size_t symbols = text.size() - padding;
    uint32_t buffer = 0;
    int bits = 0;
    for (size_t i = 0; i < symbols; ++i) {
        const int8_t value = DecodeTable[static_cast<unsigned char>(text[i])];
        if (value < 0)
            return {};
        // Old bits shifted out at the top are already written; at most 12 are pending.
        buffer = buffer << 6 | static_cast<uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            result += static_cast<char>(buffer >> bits & 0xFF);
        }
    }
    return result;
}

} // namespace stdext
