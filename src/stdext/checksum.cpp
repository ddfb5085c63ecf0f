/*
 * Computes Adler-32 and CRC-32 by feeding a byte range to zlib. The pointer overloads ask zlib for
 * the starting value, which the shared loop carries from one piece to the next; the string_view
 * overloads forward to them.
 */
#include "stdext/checksum.h"

#include <algorithm>
#include <climits>

#include <zlib.h>

namespace stdext {

namespace {

// zlib takes 32-bit lengths; longer ranges go through in pieces.
template<typename Update>
uint32_t checksum(Update update, uLong value, const uint8_t* data, size_t size)
{
    // An empty range skips the loop, so the starting value comes back unchanged.
    while (size > 0) {
        const auto piece = static_cast<uInt>(std::min<size_t>(size, UINT_MAX));
        value = update(value, data, piece);
        data += piece;
        size -= piece;
    }
    return static_cast<uint32_t>(value);
}

const uint8_t* bytesOf(std::string_view text)
{
    return reinterpret_cast<const uint8_t*>(text.data());
}

} // namespace

uint32_t adler32(const uint8_t* data, size_t size)
{
    return checksum(::adler32, ::adler32(0L, Z_NULL, 0), data, size);
}

uint32_t adler32(std::string_view bytes)
{
    return adler32(bytesOf(bytes), bytes.size());
}

uint32_t crc32(const uint8_t* data, size_t size)
{
    return checksum(::crc32, ::crc32(0L, Z_NULL, 0), data, size);
}

uint32_t crc32(std::string_view bytes)
{
    return crc32(bytesOf(bytes), bytes.size());
}

} // namespace stdext
