/*
 * Formats text for messages and compares or cuts it by bytes. Quoting and prefix cutting both step
 * through the text with one strict UTF-8 decoder, which reports a malformed byte as length 0; each
 * caller then moves on by a single byte, so broken input cannot stall the loops.
 */
#include "launcher/updater/texts.h"

#include <fmt/format.h>

namespace vask {

namespace {

// The length of the valid UTF-8 sequence at `at`, or 0.
size_t sequenceLength(std::string_view text, size_t at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length;
    uint32_t point;
    if (lead < 0x80)
        return 1;
    // 0xc0 and 0xc1 could only begin overlong forms, and leads above 0xf4 only points past
    // U+10FFFF, so they fall through to 0.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        point = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        point = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        point = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80)
            return 0;
        // Each following byte adds six bits: 0xc3 0xa9 gives 0x03, then 0x03 << 6 | 0x29 = 0xe9.
        point = (point << 6) | (byte(at + i) & 0x3f);
    }
    // Two-byte overlongs are already excluded by the lead range; surrogates are refused below.
    const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
    const bool invalid = point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff);
    return overlong || invalid ? 0 : length;
}

} // namespace

std::string quoted(std::string_view text)
{
    std::string out = "\"";
    for (size_t at = 0; at < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        const size_t length = sequenceLength(text, at);
        if (length == 0) {
            out += fmt::format("\\x{:02x}", c);
            ++at;
            continue;
        }
        if (length > 1) {
            out.append(text.substr(at, length));
            at += length;
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        default:
            if (c < 0x20 || c == 0x7f)
                out += fmt::format("\\x{:02x}", c);
            else
                out += static_cast<char>(c);
        }
        ++at;
    }
    return out + "\"";
}

std::string mb(int64_t n)
{
    // 1,572,864 bytes give "1.5 MB" here and "1,5 MB" after the replacement.
    std::string text = fmt::format("{:.1f} MB", static_cast<double>(n) / 1048576.0);
    const size_t dot = text.find('.');
    if (dot != std::string::npos)
        text[dot] = ',';
    return text;
}

size_t utf8Prefix(std::string_view text, size_t limit)
{
    size_t end = 0;
    while (end < text.size()) {
        const size_t length = std::max<size_t>(sequenceLength(text, end), 1);
        // A character that would cross the limit is left out whole: "abc" followed by a two-byte
        // character gives 3 for a limit of 4.
        if (end + length > limit)
            break;
        end += length;
    }
    return end;
}

std::string lowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

} // namespace vask
