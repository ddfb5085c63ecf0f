/*
 * Converts text between UTF-8, UTF-16 and Latin-1, with UTF-8 as the middle step between the other
 * two. Malformed UTF-8 or UTF-16 makes the utf8 library throw, and the converters then return an
 * empty string, not the part done so far.
 */
#include "stdext/encoding.h"

#include <cstdint>
#include <iterator>

#include <utf8.h>

namespace stdext {

std::u16string utf8_to_utf16(std::string_view text)
{
    std::u16string result;
    try {
        utf8::utf8to16(text.begin(), text.end(), std::back_inserter(result));
    } catch (const utf8::exception&) {
        return {};
    }
    return result;
}

std::string utf16_to_utf8(std::u16string_view text)
{
    std::string result;
    try {
        utf8::utf16to8(text.begin(), text.end(), std::back_inserter(result));
    } catch (const utf8::exception&) {
        return {};
    }
    return result;
}

std::string latin1_to_utf8(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            result += c;
        } else {
            // Latin-1 bytes equal their code points, so two UTF-8 bytes are enough: 0xE9 becomes
            // 0xC3 0xA9.
            result += static_cast<char>(0xC0 | (byte >> 6));
            result += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return result;
}

std::u16string latin1_to_utf16(std::string_view text)
{
    return utf8_to_utf16(latin1_to_utf8(text));
}

std::string utf8_to_latin1(std::string_view text)
{
    std::string result;
    try {
        auto it = text.begin();
        while (it != text.end()) {
            const uint32_t cp = utf8::next(it, text.end());
            // Characters that Latin-1 lacks are dropped without a substitute, and so are control
            // characters other than tab, line feed and carriage return. Bytes 128 to 159 therefore
            // don't survive a round trip through latin1_to_utf8.
            if (cp >= 256)
                continue;
            if (cp < 32 && cp != '\t' && cp != '\n' && cp != '\r')
                continue;
            if (cp >= 128 && cp <= 159)
                continue;
            result += static_cast<char>(cp);
        }
    } catch (const utf8::exception&) {
        return {};
    }
    return result;
}

std::string utf16_to_latin1(std::u16string_view text)
{
    return utf8_to_latin1(utf16_to_utf8(text));
}

bool is_valid_utf8(std::string_view text)
{
    // find_invalid returns the end when it meets no bad sequence, so empty text is valid.
    return utf8::find_invalid(text.begin(), text.end()) == text.end();
}

} // namespace stdext
