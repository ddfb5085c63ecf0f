#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The XTEA block cipher (32 cycles) over whole 8-byte blocks in place, each
// block two little-endian words. A trailing partial block is left as it is.
namespace xtea {

using Key = std::array<uint32_t, 4>;

void encrypt(uint8_t* data, size_t size, const Key& key);
void decrypt(uint8_t* data, size_t size, const Key& key);

} // namespace xtea
