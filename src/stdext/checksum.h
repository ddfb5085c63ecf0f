#pragma once

// zlib's checksums over a byte range.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace stdext {

// Adler-32 from its initial value 1; the empty range gives 1.
uint32_t adler32(const uint8_t* data, size_t size);
uint32_t adler32(std::string_view bytes);

// CRC-32 (ISO-HDLC) from zlib's initial value; the empty range gives 0.
uint32_t crc32(const uint8_t* data, size_t size);
uint32_t crc32(std::string_view bytes);

} // namespace stdext
