#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "stdext/string.h"

// Byte classes and scanning steps shared by the style sheet parser and the
// selector engine. Lower-casing is ASCII only.
namespace css::detail {

// Blank bytes are 0x00 to 0x20; bytes from 0x80 on never are.
inline bool isBlank(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

inline bool isSelectorSpace(char c)
{
    return stdext::is_space(c);
}

inline std::string_view trim(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

inline void lowerInPlace(std::string& text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
}

inline std::string lowered(std::string_view text)
{
    std::string copy(text);
    lowerInPlace(copy);
    return copy;
}

// The position after the quoted string that starts at `at` (a backslash
// steps over the next byte); the end of the text when it is never closed.
inline size_t quotedEnd(std::string_view text, size_t at)
{
    const char quote = text[at];
    for (++at; at < text.size(); ++at) {
        if (text[at] == '\\')
            ++at;
        else if (text[at] == quote)
            return at + 1;
    }
    return text.size();
}

// The first byte from `at` on that is one of `stops`, or the end of the
// text; sixteen bytes at a time, the last ones of a text of sixteen or more
// read as the final sixteen: the scans of a sheet stop every few bytes, and
// a byte loop spent most of the parse's time between the stops.
template<size_t N>
inline size_t findFirstOf(std::string_view text, size_t at, const std::array<char, N>& stops)
{
    const char* const data = text.data();
    const size_t n = text.size();
#ifdef __SSE2__
    if (n >= 16) {
        const auto hits = [&](size_t from) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from));
            __m128i found = _mm_setzero_si128();
            for (const char stop : stops)
                found = _mm_or_si128(found, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(stop)));
            return static_cast<uint32_t>(_mm_movemask_epi8(found));
        };
        for (; at + 16 <= n; at += 16) {
            if (const uint32_t mask = hits(at))
                return at + static_cast<size_t>(std::countr_zero(mask));
        }
        if (at >= n)
            return n;
        const size_t last = n - 16;
        const uint32_t mask = hits(last) >> (at - last);
        return mask ? at + static_cast<size_t>(std::countr_zero(mask)) : n;
    }
#endif
    for (; at < n; ++at) {
        for (const char stop : stops) {
            if (data[at] == stop)
                return at;
        }
    }
    return n;
}

// The first of the four bytes from `at` on, or the end of the text.
inline size_t findAnyOf(std::string_view text, size_t at, char a, char b, char c, char d)
{
    return findFirstOf(text, at, std::array<char, 4>{a, b, c, d});
}

inline size_t skipBlanks(std::string_view text, size_t at)
{
    while (at < text.size() && isBlank(text[at]))
        ++at;
    return at;
}

// Nested at-rule blocks and pseudo-class arguments deeper than this are
// dropped: sheets and selectors may come from outside, and each level costs
// a scan of its text.
inline constexpr int MaxNesting = 32;

// The position after the ")" or "]" that matches the opener at `at`, with
// nested pairs counted and quoted strings stepped over; npos when it is
// never closed.
inline size_t matchingEnd(std::string_view text, size_t at)
{
    const char open = text[at];
    const char close = open == '(' ? ')' : ']';
    int depth = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '"' || c == '\'') {
            at = quotedEnd(text, at);
            continue;
        }
        if (c == open)
            ++depth;
        else if (c == close && --depth == 0)
            return at + 1;
        ++at;
    }
    return std::string_view::npos;
}

// The first `target` byte from `at` on at depth 0 of parentheses and square
// brackets; with `strict` also outside quoted strings and at depth 0 of
// braces. Stray closers may take a depth below 0. npos without one.
inline size_t findTopLevel(std::string_view text, size_t at, char target, bool strict)
{
    int parens = 0;
    int brackets = 0;
    int braces = 0;
    const size_t n = text.size();
    const std::array<char, 9> stops{target, '"', '\'', '(', ')', '[', ']', '{', '}'};
    while ((at = findFirstOf(text, at, stops)) < n) {
        const char c = text[at];
        if (c == target && parens == 0 && brackets == 0 && braces == 0)
            return at;
        if (strict && (c == '"' || c == '\'')) {
            at = quotedEnd(text, at);
            continue;
        }
        switch (c) {
        case '(': ++parens; break;
        case ')': --parens; break;
        case '[': ++brackets; break;
        case ']': --brackets; break;
        case '{': braces += strict; break;
        case '}': braces -= strict; break;
        default: break;
        }
        ++at;
    }
    return std::string_view::npos;
}

// Calls `visit` with each piece of a comma-separated list (commas inside
// brackets, and with `strict` inside quotes and braces, do not split); a
// strict split trims the pieces and leaves out the empty ones.
template<typename Visit>
void forEachListPiece(std::string_view text, bool strict, Visit&& visit)
{
    size_t start = 0;
    while (true) {
        const size_t comma = findTopLevel(text, start, ',', strict);
        std::string_view piece = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        if (strict)
            piece = trim(piece);
        if (!piece.empty())
            visit(piece);
        if (comma == std::string_view::npos)
            return;
        start = comma + 1;
    }
}

}
