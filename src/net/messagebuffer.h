#pragma once

#include <cstdint>

#include "net/gamewiresource.h"

// What both message buffers share: one fixed buffer with room in front of
// the body for the largest frame header, which is prepended in place.
namespace messagebuffer {

constexpr int BufferSize = 65536;

// 8 bytes of header fit in front of the body below the block-frame
// version, 7 from it on.
inline uint8_t bodyStart()
{
    return gamewire::clientVersion() < gamewire::BlockFramesVersion ? 8 : 7;
}

// Little-endian values, as wide as their type.
template<typename T>
T load(const uint8_t* p)
{
    T value = 0;
    for (unsigned i = 0; i < sizeof(T); ++i)
        value |= T(p[i]) << (8 * i);
    return value;
}

template<typename T>
void store(uint8_t* p, T value)
{
    for (unsigned i = 0; i < sizeof(T); ++i)
        p[i] = uint8_t(value >> (8 * i));
}

} // namespace messagebuffer
