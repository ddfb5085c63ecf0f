#pragma once

#include <cstdint>
#include <string_view>

// Categories of thing types; ThingLastCategory counts them and marks a type
// of none.
enum ThingCategory : uint8_t
{
    ThingCategoryItem = 0,
    ThingCategoryCreature,
    ThingCategoryEffect,
    ThingCategoryMissile,
    ThingLastCategory
};

// "item", "creature", "effect", "missile", or "unknown".
std::string_view thingCategoryName(int category);

// Attribute numbers of thing types, after a definition file's version
// remapping; Lua passes the same numbers.
enum ThingAttr : uint8_t
{
    ThingAttrGround = 0,
    ThingAttrGroundBorder = 1,
    ThingAttrOnBottom = 2,
    ThingAttrOnTop = 3,
    ThingAttrContainer = 4,
    ThingAttrStackable = 5,
    ThingAttrForceUse = 6,
    ThingAttrMultiUse = 7,
    ThingAttrWritable = 8,
    ThingAttrWritableOnce = 9,
    ThingAttrFluidContainer = 10,
    ThingAttrSplash = 11,
    ThingAttrNotWalkable = 12,
    ThingAttrNotMoveable = 13,
    ThingAttrBlockProjectile = 14,
    ThingAttrNotPathable = 15,
    ThingAttrPickupable = 16,
    ThingAttrHangable = 17,
    ThingAttrHookSouth = 18,
    ThingAttrHookEast = 19,
    ThingAttrRotateable = 20,
    ThingAttrLight = 21,
    ThingAttrDontHide = 22,
    ThingAttrTranslucent = 23,
    ThingAttrDisplacement = 24,
    ThingAttrElevation = 25,
    ThingAttrLyingCorpse = 26,
    ThingAttrAnimateAlways = 27,
    ThingAttrMinimapColor = 28,
    ThingAttrLensHelp = 29,
    ThingAttrFullGround = 30,
    ThingAttrLook = 31,
    ThingAttrCloth = 32,
    ThingAttrMarket = 33,
    ThingAttrUsable = 34,
    ThingAttrWrapable = 35,
    ThingAttrUnwrapable = 36,
    ThingAttrTopEffect = 37,
    ThingAttrWearOut = 39,
    ThingAttrClockExpire = 40,
    ThingAttrExpire = 41,
    ThingAttrExpireStop = 42,
    ThingAttrPodium = 43,
    ThingAttrDecoKit = 44,
    ThingAttrDefaultAction = 251,
    ThingAttrFloorChange = 252,
    ThingAttrNoMoveAnimation = 253,
    ThingAttrChargeable = 254,
    ThingLastAttr = 255
};

// Bits of a thing type's flag word that only the appearance catalogue sets.
enum ThingFlagBit : uint8_t
{
    ThingFlagNpcSaleData = 46,
    ThingFlagAmmo = 47,
    ThingFlagDualWield = 49,
    ThingFlagSkillWheelGem = 50
};

// The attribute's bit in the flag word, 0 for an attribute without one.
uint64_t thingAttrToFlag(int attr);
