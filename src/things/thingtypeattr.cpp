#include "things/thingtypeattr.h"

#include <array>

std::string_view thingCategoryName(int category)
{
    static constexpr std::array<std::string_view, ThingLastCategory> names{"item", "creature", "effect", "missile"};
    return category >= 0 && category < ThingLastCategory ? names[category] : "unknown";
}

namespace {

constexpr int NoBit = -1;

// Bit of each attribute 0..44; the irregular ones make room for chargeable
// (bit 9) and for the bits added later.
constexpr std::array<int8_t, 45> LowAttributeBits{
    0, 1, 2, 3, 4, 5, 6, 7, 8, 10,        // 0..9: writableOnce takes bit 10
    11, 12, 13, 14, 15, 16, 17, 18, 19, 20, // 10..19
    21, 22, 23, 24, 25, 26, 27, 28, 29, 30, // 20..29
    31, 32, 33, 34, 35, 36, 37, 43, NoBit,  // 30..38: topEffect bit 43, 38 none
    38, 39, 40, 41, 42, 45};               // 39..44

int attributeBit(int attr)
{
    if (attr >= 0 && attr < static_cast<int>(LowAttributeBits.size()))
        return LowAttributeBits[attr];
    switch (attr) {
        case ThingAttrDefaultAction: return 44;
        case ThingAttrFloorChange: return 48;
        case ThingAttrChargeable: return 9;
        default: return NoBit;
    }
}

} // namespace

uint64_t thingAttrToFlag(int attr)
{
    const int bit = attributeBit(attr);
    return bit == NoBit ? 0 : uint64_t{1} << bit;
}
