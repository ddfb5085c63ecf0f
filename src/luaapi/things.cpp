/*
 * Opens the game's thing types, sprites and race data to Lua. One function fills the singleton
 * tables g_things, g_sprites and g_spriteAppearances, and the other describes the ThingType class.
 * A script loads data through the tables, asks g_things for a type and then questions that type
 * through the class rows. The g_things table draws on two C++ objects, g_things and g_races, which
 * a script cannot tell apart.
 */
#include "luaapi/clientregistrations.h"

#include "lua/luabinder.h"
#include "lua/luageometrycasts.h"
#include "things/luathingcasts.h"
#include "things/spriteappearances.h"
#include "things/spritemanager.h"
#include "things/thingtypemanager.h"
#include "world/racecatalogue.h"
#include "world/racedataluacasts.h"

// Fills tables only and registers no class. A script can call methods on a ThingType obtained from
// g_things only once registerThingTypeClass has run too, so both belong in the start-up before any
// script that uses thing types.
void luaapi::registerThingsSingletons()
{
    // Most rows are ThingTypeManager members called on g_things. The three race rows are lambdas
    // because their work is done by g_races, a different object, and a member pointer would be
    // applied to g_things. The lambdas capture nothing and reach g_races when called. They declare
    // no result type, so they return by value: even if g_races answered with a reference, the
    // binder would receive a copy. For example, g_things.getRaceData(35) in Lua becomes
    // g_races.getRaceData(35).
    g_lua.bindSingletonFunctions("g_things", &g_things, {
        {"loadAppearances", &ThingTypeManager::loadAppearances},
        // The races of the static data live in the world beside the outfits.
        {"loadStaticData", [](const std::string& path) { return g_races.loadStaticData(path); }},
        {"loadDat", &ThingTypeManager::loadDat},
        {"loadKzml", &ThingTypeManager::loadKzml},
        {"isDatLoaded", &ThingTypeManager::isDatLoaded},
        {"getDatSignature", &ThingTypeManager::getDatSignature},
        {"getContentRevision", &ThingTypeManager::getContentRevision},
        {"getThingType", &ThingTypeManager::getThingType},
        {"getThingTypes", &ThingTypeManager::getThingTypes},
        {"findThingTypeByAttr", &ThingTypeManager::findThingTypeByAttr},
        {"getRaceData", [](uint32_t raceId) { return g_races.getRaceData(raceId); }},
        {"getRacesByName", [](const std::string& text) { return g_races.getRacesByName(text); }},
    });

    // Sprites have their own table and their own load state: loadSpr, unload and isLoaded here act
    // on g_sprites, while loadDat and isDatLoaded above act on g_things. A script that needs both
    // has to load and check each.
    g_lua.bindSingletonFunctions("g_sprites", &g_sprites, {
        {"loadSpr", &SpriteManager::loadSpr},
        {"unload", &SpriteManager::unload},
        {"isLoaded", &SpriteManager::isLoaded},
        {"getSprSignature", &SpriteManager::getSprSignature},
        {"getSpritesCount", &SpriteManager::getSpritesCount},
    });

    // Both rows save image data to files, one for a single sprite and one for the sheet that a
    // given sprite belongs to. They use g_spriteAppearances, not the g_sprites object of the table
    // above.
    g_lua.bindSingletonFunctions("g_spriteAppearances", &g_spriteAppearances, {
        {"saveSpriteToFile", &SpriteAppearances::saveSpriteToFile},
        {"saveSheetToFileBySprite", &SpriteAppearances::saveSheetToFileBySprite},
    });
}

// Describes ThingType to Lua in two steps that belong together: the class is registered first,
// then its rows are bound to it.
void luaapi::registerThingTypeClass()
{
    // The class is registered by a string, while the rows below are bound by C++ type. Both must
    // lead to the same Lua class, so the text has to stay equal to the type's name; the compiler
    // does not check it and a renamed type would not update it.
    g_lua.registerClass("ThingType");
    // Nearly all rows are queries named after the member they call; setPathable is the one setter.
    // The create row wraps the factory ThingType::create in a lambda, so that Lua calls it without
    // an object and without arguments. To offer a new attribute, add the member to ThingType and a
    // row here; scripts see nothing that has no row. Keep each string unique in the list, since
    // the string is the key Lua looks up.
    g_lua.bindClassFunctions<ThingType>({
        {"create", [] { return ThingType::create(); }},
        {"getId", &ThingType::getId},
        {"getClothSlot", &ThingType::getClothSlot},
        {"getCategory", &ThingType::getCategory},
        {"getSize", &ThingType::getSize},
        {"getWidth", &ThingType::getWidth},
        {"getHeight", &ThingType::getHeight},
        {"getDisplacement", &ThingType::getDisplacement},
        {"getDisplacementX", &ThingType::getDisplacementX},
        {"getDisplacementY", &ThingType::getDisplacementY},
        {"getRealSize", &ThingType::getRealSize},
        {"getLayers", &ThingType::getLayers},
        {"getNumPatternX", &ThingType::getNumPatternX},
        {"getNumPatternY", &ThingType::getNumPatternY},
        {"getNumPatternZ", &ThingType::getNumPatternZ},
        {"getAnimationPhases", &ThingType::getAnimationPhases},
        {"getGroundSpeed", &ThingType::getGroundSpeed},
        {"getMaxTextLength", &ThingType::getMaxTextLength},
        {"getLight", &ThingType::getLight},
        {"getMinimapColor", &ThingType::getMinimapColor},
        {"getLensHelp", &ThingType::getLensHelp},
        {"getElevation", &ThingType::getElevation},
        {"isGround", &ThingType::isGround},
        {"isGroundBorder", &ThingType::isGroundBorder},
        {"isOnBottom", &ThingType::isOnBottom},
        {"isOnTop", &ThingType::isOnTop},
        {"isContainer", &ThingType::isContainer},
        {"isStackable", &ThingType::isStackable},
        {"isForceUse", &ThingType::isForceUse},
        {"isMultiUse", &ThingType::isMultiUse},
        {"isWritable", &ThingType::isWritable},
        {"isChargeable", &ThingType::isChargeable},
        {"isWritableOnce", &ThingType::isWritableOnce},
        {"isFluidContainer", &ThingType::isFluidContainer},
        {"isSplash", &ThingType::isSplash},
        {"isNotWalkable", &ThingType::isNotWalkable},
        {"isNotMoveable", &ThingType::isNotMoveable},
        {"blockProjectile", &ThingType::blockProjectile},
        {"isNotPathable", &ThingType::isNotPathable},
        {"setPathable", &ThingType::setPathable},
        {"isPickupable", &ThingType::isPickupable},
        {"isHangable", &ThingType::isHangable},
        {"isHookSouth", &ThingType::isHookSouth},
        {"isHookEast", &ThingType::isHookEast},
        {"isRotateable", &ThingType::isRotateable},
        {"hasLight", &ThingType::hasLight},
        {"isDontHide", &ThingType::isDontHide},
        {"isTranslucent", &ThingType::isTranslucent},
        {"hasDisplacement", &ThingType::hasDisplacement},
        {"hasElevation", &ThingType::hasElevation},
        {"hasFloorChange", &ThingType::hasFloorChange},
        {"isLyingCorpse", &ThingType::isLyingCorpse},
        {"isAnimateAlways", &ThingType::isAnimateAlways},
        {"hasMiniMapColor", &ThingType::hasMiniMapColor},
        {"hasLensHelp", &ThingType::hasLensHelp},
        {"isFullGround", &ThingType::isFullGround},
        {"isIgnoreLook", &ThingType::isIgnoreLook},
        {"isCloth", &ThingType::isCloth},
        {"isMarketable", &ThingType::isMarketable},
        {"getMarketData", &ThingType::getMarketData},
        {"getNpcSaleData", &ThingType::getNpcSaleData},
        {"getMeanPrice", &ThingType::getMeanPrice},
        {"isUsable", &ThingType::isUsable},
        {"isWrapable", &ThingType::isWrapable},
        {"isUnwrapable", &ThingType::isUnwrapable},
        {"isTopEffect", &ThingType::isTopEffect},
        {"getSprites", &ThingType::getSprites},
        {"hasAttribute", &ThingType::hasAttribute},
        {"getClassification", &ThingType::getClassification},
        {"hasWearOut", &ThingType::hasWearOut},
        {"hasClockExpire", &ThingType::hasClockExpire},
        {"hasExpire", &ThingType::hasExpire},
        {"hasExpireStop", &ThingType::hasExpireStop},
        {"isPodium", &ThingType::isPodium},
        {"getDefaultAction", &ThingType::getDefaultAction},
        {"getName", &ThingType::getName},
        {"getDescription", &ThingType::getDescription},
        {"isAmmo", &ThingType::isAmmo},
        {"isDualWield", &ThingType::isDualWield},
        {"hasSkillWheelGem", &ThingType::hasSkillWheelGem},
        {"getSkillWheelGemQualityId", &ThingType::getSkillWheelGemQualityId},
        {"getSkillWheelGemVocationId", &ThingType::getSkillWheelGemVocationId},
        {"getCyclopediaType", &ThingType::getCyclopediaType},
        {"getProficiencyId", &ThingType::getProficiencyId},
    });
}
