/*
 * Registers the creature side of the world in Lua: the g_paperdolls table, the global
 * getOutfitColor, and the classes Creature, Effect, Missile, Paperdoll and the creature kinds. The
 * class steps first register a name, with its base if it has one, and then bind rows to a C++
 * type. Creature, Effect and Missile build on Thing, which another step must have registered
 * before. The colour, geometry, position and outfit cast headers are not used by name below; they
 * serve the conversion of arguments and results in the bound rows.
 */
#include "luaapi/clientregistrations.h"

#include "lua/luabinder.h"
#include "lua/luacolorcasts.h"
#include "lua/luageometrycasts.h"
#include "ui/uiwidget.h"
#include "world/creature.h"
#include "world/creatureluacasts.h"
#include "world/effect.h"
#include "world/item.h"
#include "world/localplayer.h"
#include "world/luapositioncasts.h"
#include "world/missile.h"
#include "world/monster.h"
#include "world/npc.h"
#include "world/outfit.h"
#include "world/outfitluacasts.h"
#include "world/paperdoll.h"
#include "world/paperdollmanager.h"
#include "world/player.h"

// The creatures, effects, missiles and paperdolls in Lua.

void luaapi::registerPaperdollSingleton()
{
    // The Lua name "register" differs from the C++ method registerPaperdoll because register is a
    // reserved word in C++ and cannot name a method. Lua has no such restriction.
    g_lua.bindSingletonFunctions("g_paperdolls", &g_paperdolls, {
        {"getById", &PaperdollManager::getById},
        {"register", &PaperdollManager::registerPaperdoll},
        {"remove", &PaperdollManager::remove},
        {"clear", &PaperdollManager::clear},
    });
}

// A free function rather than a singleton's method, so it is bound without an object and scripts
// call it by its bare name.
void luaapi::registerOutfitGlobalFunctions() { g_lua.bindGlobalFunction("getOutfitColor", &getOutfitColor); }

void luaapi::registerCreatureClass()
{
    // The class and its base are given as text, while the rows below are bound through the C++
    // type. The compiler cannot check the strings: a misspelt "Thing" still builds, and the name
    // must match the type used in bindClassFunctions.
    g_lua.registerClass("Creature", "Thing");
    // The create lambda gives Lua a constructor that takes no arguments. Six marks (skull, shield,
    // emblem, type, icon, icons) each have a getter and a separate texture setter, but no row that
    // sets the mark's value: a script can read getSkull and supply a picture with setSkullTexture,
    // yet not change the skull itself. Static squares can be shown and hidden from here, while
    // timed squares can only be queried.
    g_lua.bindClassFunctions<Creature>({
        {"create", [] { return Creature::create(); }},
        {"getId", &Creature::getId},
        {"getMasterId", &Creature::getMasterId},
        {"getName", &Creature::getName},
        {"getHealthPercent", &Creature::getHealthPercent},
        {"getManaPercent", &Creature::getManaPercent},
        {"getSpeed", &Creature::getSpeed},
        {"getBaseSpeed", &Creature::getBaseSpeed},
        {"getSkull", &Creature::getSkull},
        {"getShield", &Creature::getShield},
        {"getEmblem", &Creature::getEmblem},
        {"getType", &Creature::getType},
        {"getIcon", &Creature::getIcon},
        {"getIcons", &Creature::getIcons},
        {"setOutfit", &Creature::setOutfit},
        {"getOutfit", &Creature::getOutfit},
        {"getDirection", &Creature::getDirection},
        {"getStepDuration", &Creature::getStepDuration},
        {"getStepProgress", &Creature::getStepProgress},
        {"getWalkTicksElapsed", &Creature::getWalkTicksElapsed},
        {"getStepTicksLeft", &Creature::getStepTicksLeft},
        {"setDirection", &Creature::setDirection},
        {"setSkullTexture", &Creature::setSkullTexture},
        {"setShieldTexture", &Creature::setShieldTexture},
        {"setEmblemTexture", &Creature::setEmblemTexture},
        {"setTypeTexture", &Creature::setTypeTexture},
        {"setIconTexture", &Creature::setIconTexture},
        {"setIconsTexture", &Creature::setIconsTexture},
        {"setStaticWalking", &Creature::setStaticWalking},
        {"setManaPercent", &Creature::setManaPercent},
        {"showStaticSquare", &Creature::showStaticSquare},
        {"hideStaticSquare", &Creature::hideStaticSquare},
        {"isWalking", &Creature::isWalking},
        {"isInvisible", &Creature::isInvisible},
        {"isDead", &Creature::isDead},
        {"isRemoved", &Creature::isRemoved},
        {"canBeSeen", &Creature::canBeSeen},
        {"jump", &Creature::jump},
        {"setMountShader", &Creature::setMountShader},
        {"setNameShader", &Creature::setNameShader},
        {"getNameShader", &Creature::getNameShader},
        {"setDrawOutfitColor", &Creature::setDrawOutfitColor},
        {"setDisableWalkAnimation", &Creature::setDisableWalkAnimation},
        {"isDisabledWalkAnimation", &Creature::isDisabledWalkAnimation},
        {"isTimedSquareVisible", &Creature::isTimedSquareVisible},
        {"getTimedSquareColor", &Creature::getTimedSquareColor},
        {"isStaticSquareVisible", &Creature::isStaticSquareVisible},
        {"getStaticSquareColor", &Creature::getStaticSquareColor},
        {"setBounce", &Creature::setBounce},
        {"setTyping", &Creature::setTyping},
        {"getTyping", &Creature::getTyping},
        {"sendTyping", &Creature::sendTyping},
        {"setTypingIconTexture", &Creature::setTypingIconTexture},
        {"getWidgetInformation", &Creature::getWidgetInformation},
        {"setWidgetInformation", &Creature::setWidgetInformation},
        {"isFullHealth", &Creature::isFullHealth},
        {"isCovered", &Creature::isCovered},
        {"getPaperdolls", &Creature::getPaperdolls},
        {"attachPaperdoll", &Creature::attachPaperdoll},
        {"detachPaperdollById", &Creature::detachPaperdollById},
        {"getPaperdollById", &Creature::getPaperdollById},
        {"clearPaperdolls", &Creature::clearPaperdolls},
        {"setText", &Creature::setText},
        {"getText", &Creature::getText},
        {"clearText", &Creature::clearText},
        {"canShoot", &Creature::canShoot},
        {"setVocation", &Creature::setVocation},
        {"getVocation", &Creature::getVocation},
    });
}

void luaapi::registerEffectClass()
{
    // Needs "Thing" registered first; the methods common to things are not repeated in the list
    // below.
    g_lua.registerClass("Effect", "Thing");
    // A script calls create without arguments and the lambda passes 0 itself, so that value cannot
    // be chosen from Lua at this point. The setId row is there to give the effect its id
    // afterwards.
    g_lua.bindClassFunctions<Effect>({
        {"create", [] { return Effect::create(0); }},
        {"setId", &Effect::setId},
        {"setPermanent", &Effect::setPermanent},
        {"isPermanent", &Effect::isPermanent},
    });
}

void luaapi::registerMissileClass()
{
    g_lua.registerClass("Missile", "Thing");
    // Works like Effect's list: create always passes 0, and the script then uses setId and setPath
    // on the new missile.
    g_lua.bindClassFunctions<Missile>({
        {"create", [] { return Missile::create(0); }},
        {"setId", &Missile::setId},
        {"setPath", &Missile::setPath},
    });
}

void luaapi::registerPaperdollClass()
{
    // Registered without a base, unlike the other classes of this file, so the rows of Thing and
    // Creature are not available on a paperdoll. Creatures reach theirs through rows such as
    // attachPaperdoll and getPaperdollById.
    g_lua.registerClass("Paperdoll");
    // There is no create row; clone is the one here that makes a paperdoll from an existing one.
    // The colours of head, body, legs and feet each have a setter and a getter, whereas setColor
    // and setColorByOutfit have no getter. The offset and on-top rows come in plain and mount
    // variants, so a change to one kind of row usually has a counterpart to look at.
    g_lua.bindClassFunctions<Paperdoll>({
        {"clone", &Paperdoll::clone},
        {"getId", &Paperdoll::getId},
        {"getSpeed", &Paperdoll::getSpeed},
        {"setSpeed", &Paperdoll::setSpeed},
        {"setOnTop", &Paperdoll::setOnTop},
        {"setOpacity", &Paperdoll::setOpacity},
        {"setOffset", &Paperdoll::setOffset},
        {"setDirOffset", &Paperdoll::setDirOffset},
        {"setOnTopByDir", &Paperdoll::setOnTopByDir},
        {"setShader", &Paperdoll::setShader},
        {"setSizeFactor", &Paperdoll::setSizeFactor},
        {"setPriority", &Paperdoll::setPriority},
        {"canDrawOnUI", &Paperdoll::canDrawOnUI},
        {"setCanDrawOnUI", &Paperdoll::setCanDrawOnUI},
        {"setOnlyAddon", &Paperdoll::setOnlyAddon},
        {"setAddons", &Paperdoll::setAddons},
        {"hasAddon", &Paperdoll::hasAddon},
        {"setAddon", &Paperdoll::setAddon},
        {"removeAddon", &Paperdoll::removeAddon},
        {"reset", &Paperdoll::reset},
        {"setColor", &Paperdoll::setColor},
        {"setHeadColor", &Paperdoll::setHeadColor},
        {"setBodyColor", &Paperdoll::setBodyColor},
        {"setLegsColor", &Paperdoll::setLegsColor},
        {"setFeetColor", &Paperdoll::setFeetColor},
        {"getHeadColor", &Paperdoll::getHeadColor},
        {"getBodyColor", &Paperdoll::getBodyColor},
        {"getLegsColor", &Paperdoll::getLegsColor},
        {"getFeetColor", &Paperdoll::getFeetColor},
        {"setColorByOutfit", &Paperdoll::setColorByOutfit},
        {"setMountOffset", &Paperdoll::setMountOffset},
        {"setMountOnTopByDir", &Paperdoll::setMountOnTopByDir},
        {"setMountDirOffset", &Paperdoll::setMountDirOffset},
        {"setUseMountPattern", &Paperdoll::setUseMountPattern},
        {"setShowOnMount", &Paperdoll::setShowOnMount},
    });
}

// Builds the chain from Creature through Player to LocalPlayer. Only LocalPlayer gets rows of its
// own here; Player, Npc and Monster are registered by name and base alone, so what scripts can
// call on them comes from Creature and its bases.
void luaapi::registerCreatureKindClasses()
{
    g_lua.registerClass("Player", "Creature");
    g_lua.registerClass("Npc", "Creature");
    g_lua.registerClass("Monster", "Creature");
    // Must follow the "Player" line above, which registers its base.
    g_lua.registerClass("LocalPlayer", "Player");
    // Maximums and percentages have getters but no setters of their own: getMaxHealth, getMaxMana
    // and getLevelPercent, for example, have no matching set row, while total and free capacity
    // are set separately. The name getVocation is also bound on Creature; this row binds it again
    // through LocalPlayer, so a change to one needs a look at the other.
    g_lua.bindClassFunctions<LocalPlayer>({
        {"unlockWalk", &LocalPlayer::unlockWalk},
        {"lockWalk", &LocalPlayer::lockWalk},
        {"isWalkLocked", &LocalPlayer::isWalkLocked},
        {"canWalk", &LocalPlayer::canWalk},
        {"setStates", &LocalPlayer::setStates},
        {"setSkill", &LocalPlayer::setSkill},
        {"setHealth", &LocalPlayer::setHealth},
        {"setTotalCapacity", &LocalPlayer::setTotalCapacity},
        {"setFreeCapacity", &LocalPlayer::setFreeCapacity},
        {"setExperience", &LocalPlayer::setExperience},
        {"setLevel", &LocalPlayer::setLevel},
        {"setMana", &LocalPlayer::setMana},
        {"setManaShield", &LocalPlayer::setManaShield},
        {"setMagicLevel", &LocalPlayer::setMagicLevel},
        {"setSoul", &LocalPlayer::setSoul},
        {"setStamina", &LocalPlayer::setStamina},
        {"setKnown", &LocalPlayer::setKnown},
        {"setInventoryItem", &LocalPlayer::setInventoryItem},
        {"getStates", &LocalPlayer::getStates},
        {"getSkillLevel", &LocalPlayer::getSkillLevel},
        {"getSkillBaseLevel", &LocalPlayer::getSkillBaseLevel},
        {"getSkillLevelPercent", &LocalPlayer::getSkillLevelPercent},
        {"getHealth", &LocalPlayer::getHealth},
        {"getMaxHealth", &LocalPlayer::getMaxHealth},
        {"getFreeCapacity", &LocalPlayer::getFreeCapacity},
        {"getExperience", &LocalPlayer::getExperience},
        {"getLevel", &LocalPlayer::getLevel},
        {"getLevelPercent", &LocalPlayer::getLevelPercent},
        {"getMana", &LocalPlayer::getMana},
        {"getMaxMana", &LocalPlayer::getMaxMana},
        {"getManaShield", &LocalPlayer::getManaShield},
        {"getMaxManaShield", &LocalPlayer::getMaxManaShield},
        {"getMagicLevel", &LocalPlayer::getMagicLevel},
        {"getMagicLevelPercent", &LocalPlayer::getMagicLevelPercent},
        {"getSoul", &LocalPlayer::getSoul},
        {"getStamina", &LocalPlayer::getStamina},
        {"getOfflineTrainingTime", &LocalPlayer::getOfflineTrainingTime},
        {"getStoreExpBoostTime", &LocalPlayer::getStoreExpBoostTime},
        {"getRegenerationTime", &LocalPlayer::getRegenerationTime},
        {"getBaseMagicLevel", &LocalPlayer::getBaseMagicLevel},
        {"getTotalCapacity", &LocalPlayer::getTotalCapacity},
        {"getInventoryItem", &LocalPlayer::getInventoryItem},
        {"hasEquippedItemId", &LocalPlayer::hasEquippedItemId},
        {"getInventoryCount", &LocalPlayer::getInventoryCount},
        {"getVocation", &LocalPlayer::getVocation},
        {"getBlessings", &LocalPlayer::getBlessings},
        {"isPremium", &LocalPlayer::isPremium},
        {"isKnown", &LocalPlayer::isKnown},
        {"preWalk", &LocalPlayer::preWalk},
        {"hasSight", &LocalPlayer::hasSight},
        {"isAutoWalking", &LocalPlayer::isAutoWalking},
        {"stopAutoWalk", &LocalPlayer::stopAutoWalk},
        {"isServerWalking", &LocalPlayer::isServerWalking},
        {"isPreWalking", &LocalPlayer::isPreWalking},
        {"isSupplyStashAvailable", &LocalPlayer::isSupplyStashAvailable},
        {"autoWalk", &LocalPlayer::autoWalk},
        {"getResourceBalance", &LocalPlayer::getResourceBalance},
        {"setResourceBalance", &LocalPlayer::setResourceBalance},
        {"getTotalMoney", &LocalPlayer::getTotalMoney},
        {"getHarmony", &LocalPlayer::getHarmony},
        {"isSerene", &LocalPlayer::isSerene},
    });
}
