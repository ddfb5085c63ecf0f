/*
 * Decodes character references in one pass from left to right, copying the plain text between them
 * in runs. decodeEntities finds each candidate between "&" and ";", and appendReference either
 * appends its replacement or leaves the output untouched, in which case the "&" stays literal.
 * Decoded output is not scanned again, so "&amp;lt;" becomes "&lt;".
 */
#include "dom/htmlparser.h"

#include "dom/integertext.h"

#include <algorithm>
#include <cstdint>

namespace {

// The lead byte carries the top bits and each following byte six more: 0x20AC becomes E2 82 AC.
// The caller keeps `code` at or below 0x10FFFF, which the four-byte form can hold.
void appendUtf8(uint32_t code, std::string& out)
{
    if (code <= 0x7F) {
        out += static_cast<char>(code);
    } else if (code <= 0x7FF) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code <= 0xFFFF) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Appends the replacement of the reference `name` (between "&" and ";");
// false when it is none.
bool appendReference(std::string_view name, std::string& out)
{
    if (name == "amp")
        out += '&';
    else if (name == "lt")
        out += '<';
    else if (name == "gt")
        out += '>';
    else if (name == "quot")
        out += '"';
    else if (name == "apos")
        out += '\'';
    else if (name.empty() || name[0] != '#')
        return false;
    else {
        const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
        const std::optional<int32_t> code = html::readInteger(name.substr(hex ? 2 : 1), hex ? 16 : 10);
        // Zero is refused, so a reference cannot put a NUL byte into the text.
        if (!code || *code < 1 || *code > 0x10FFFF)
            return false;
        appendUtf8(static_cast<uint32_t>(*code), out);
    }
    return true;
}

} // namespace

std::string html::decodeEntities(std::string_view text)
{
    size_t at = text.find('&');
    if (at == std::string_view::npos)
        return std::string(text);
    std::string out(text.substr(0, at));
    out.reserve(text.size());
    // The next ";" is found once and reused by every "&" before it, so text
    // full of "&" stays linear.
    size_t semicolon = 0;
    while (at < text.size()) {
        if (text[at] != '&') {
            const size_t next = std::min(text.find('&', at), text.size());
            out.append(text.substr(at, next - at));
            at = next;
            continue;
        }
        // Starting at 0 forces the first search, and npos stays, so no further search is made once
        // none is left. In "&b &lt;" both "&" share one semicolon: "b &lt" fails, then "lt" gives
        // "<".
        if (semicolon != std::string_view::npos && semicolon <= at)
            semicolon = text.find(';', at + 1);
        if (semicolon != std::string_view::npos && appendReference(text.substr(at + 1, semicolon - at - 1), out)) {
            at = semicolon + 1;
        } else {
            out += '&';
            ++at;
        }
    }
    return out;
}
