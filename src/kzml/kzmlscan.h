#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kzml {

struct LineScan
{
    // The line feed that ends the line, or the end of the text.
    const char* end;
    // The line's first colon, or null.
    const char* colon;
};

// Finds the end of the line that starts at `at` and its first colon in one
// pass, 16 bytes at a time: a parse spent a sixth of its time in two
// separate byte searches per line.
inline LineScan scanLine(const char* at, const char* end)
{
    const char* colon = nullptr;
#ifdef __SSE2__
    const __m128i feeds = _mm_set1_epi8('\n');
    const __m128i colons = _mm_set1_epi8(':');
    while (end - at >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const auto feed = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, feeds)));
        auto colonBits = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, colons)));
        if (feed) {
            // Only the colons before the line feed count.
            colonBits &= (feed & -feed) - 1;
            if (!colon && colonBits)
                colon = at + std::countr_zero(colonBits);
            return {at + std::countr_zero(feed), colon};
        }
        if (!colon && colonBits)
            colon = at + std::countr_zero(colonBits);
        at += 16;
    }
#endif
    for (; at != end && *at != '\n'; ++at) {
        if (!colon && *at == ':')
            colon = at;
    }
    return {at, colon};
}

// The first byte from `at` that is not a space, or `end`: eight at a time,
// as the indentation of a line varies too much to predict a byte loop's end.
inline const char* skipBlanks(const char* at, const char* end)
{
    constexpr uint64_t Blanks = 0x2020202020202020;
    while (end - at >= 8) {
        uint64_t bytes;
        std::memcpy(&bytes, at, sizeof bytes);
        if (const uint64_t other = bytes ^ Blanks; other != 0) {
            // The first byte in memory is the lowest one on this machine.
            static_assert(std::endian::native == std::endian::little);
            return at + std::countr_zero(other) / 8;
        }
        at += 8;
    }
    while (at != end && *at == ' ')
        ++at;
    return at;
}

} // namespace kzml
