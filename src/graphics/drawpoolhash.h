#pragma once

#include <cstdint>

#include "stdext/geometry.h"

// The hashes the draw pools fold their draws into.
namespace drawpoolhash {

constexpr void combine(uint64_t& h, uint64_t v)
{
    h ^= v + 0x9E3779B9ull + (h << 6) + (h >> 2);
}

// A plain number (an enum, a counter, float bits).
constexpr uint64_t number(uint64_t v)
{
    v ^= v >> 33;
    v *= 0xff51afd7ed558ccdull;
    v ^= v >> 33;
    v *= 0xc4ceb9fe1a85ec53ull;
    v ^= v >> 33;
    return v;
}

constexpr uint64_t point(const Point& p)
{
    // 32-bit products, sign-extended into 64-bit arithmetic.
    const auto x = static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(p.x) * 76963u));
    const auto y = static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(p.y) * 76963u));
    return static_cast<uint64_t>(((x ^ 0x1E8537) * 54059) ^ y);
}

// All four edges, so that a rectangle of another size hashes differently.
constexpr uint64_t rect(const Rect& r)
{
    uint64_t h = point(r.topLeft());
    combine(h, point(r.bottomRight()));
    return h;
}

} // namespace drawpoolhash
