/*
 * Opens the game world to scripts through separate registration functions: the attached effect
 * manager, two global position helpers, and the classes for containers, attachable objects,
 * things, items, attached effects and tiles. Classes are registered by name, and derived ones also
 * name their base: Thing and Tile build on AttachableObject, and Item builds on Thing. The
 * functions stand with bases ahead of the classes that name them. Most rows are member pointers;
 * lambdas appear where an object is created or where a value is read from a thing's type.
 */
#include "luaapi/clientregistrations.h"

#include "lua/luabinder.h"
#include "lua/luacolorcasts.h"
#include "lua/luageometrycasts.h"
#include "things/luathingcasts.h"
#include "things/thingtype.h"
#include "ui/uiwidget.h"
#include "world/attachedeffect.h"
#include "world/attachedeffectmanager.h"
#include "world/container.h"
#include "world/item.h"
#include "world/luapositioncasts.h"
#include "world/position.h"
#include "world/statictext.h"
#include "world/thing.h"
#include "world/tile.h"

// The world's classes in Lua: open containers, attachments, things, items,
// attached effects and tiles.

void luaapi::registerAttachmentSingletons()
{
    // Scripts reach the one global manager through these rows. They cover its lookup by id, two
    // ways to register an effect, from a thing or from an image, and removal of one or all. The
    // effect objects themselves get their rows in registerAttachedEffectClass.
    g_lua.bindSingletonFunctions("g_attachedEffects", &g_attachedEffects, {
        {"getById", &AttachedEffectManager::getById},
        {"registerByThing", &AttachedEffectManager::registerByThing},
        {"registerByImage", &AttachedEffectManager::registerByImage},
        {"remove", &AttachedEffectManager::remove},
        {"clear", &AttachedEffectManager::clear},
    });
}

void luaapi::registerWorldGlobalFunctions()
{
    // These two are free functions, so they go into Lua's global names and are called without an
    // object. A script that assigns a global of the same name would replace the function for the
    // code that runs after it.
    g_lua.bindGlobalFunction("getAngleFromPos", &getAngleFromPos);
    g_lua.bindGlobalFunction("getDirectionFromPos", &getDirectionFromPos);
}

void luaapi::registerContainerClass()
{
    // The class name is a string here but a C++ type in the next call. Both must keep meaning the
    // same class, because the type is all that bindClassFunctions is told about its target.
    g_lua.registerClass("Container");
    // All rows are queries and there is no create row, so through this table a script can inspect
    // an open container but neither make nor alter one. getItemsCount, getSize and getCapacity are
    // three distinct methods and are not interchangeable.
    g_lua.bindClassFunctions<Container>({
        {"getItem", &Container::getItem},
        {"getItems", &Container::getItems},
        {"getItemsCount", &Container::getItemsCount},
        {"getSlotPosition", &Container::getSlotPosition},
        {"getName", &Container::getName},
        {"getId", &Container::getId},
        {"getCapacity", &Container::getCapacity},
        {"getContainerItem", &Container::getContainerItem},
        {"hasParent", &Container::hasParent},
        {"isClosed", &Container::isClosed},
        {"isUnlocked", &Container::isUnlocked},
        {"hasPages", &Container::hasPages},
        {"getSize", &Container::getSize},
        {"getFirstIndex", &Container::getFirstIndex},
    });
}

void luaapi::registerAttachableObjectClass()
{
    g_lua.registerClass("AttachableObject");
    // Three families share this class: attached effects, particle effects and attached widgets.
    // Effects and widgets have a detach row and another that works by id, whereas particle effects
    // are detached by name. Things and tiles name this class as their base, so a row added here
    // concerns items and tiles alike. No create row is bound: scripts get such objects as one of
    // the derived classes.
    g_lua.bindClassFunctions<AttachableObject>({
        {"getAttachedEffects", &AttachableObject::getAttachedEffects},
        {"attachEffect", &AttachableObject::attachEffect},
        {"detachEffect", &AttachableObject::detachEffect},
        {"detachEffectById", &AttachableObject::detachEffectById},
        {"getAttachedEffectById", &AttachableObject::getAttachedEffectById},
        {"clearAttachedEffects", &AttachableObject::clearAttachedEffects},
        {"attachParticleEffect", &AttachableObject::attachParticleEffect},
        {"detachParticleEffectByName", &AttachableObject::detachParticleEffectByName},
        {"clearAttachedParticlesEffect", &AttachableObject::clearAttachedParticlesEffect},
        {"getAttachedWidgets", &AttachableObject::getAttachedWidgets},
        {"attachWidget", &AttachableObject::attachWidget},
        {"detachWidget", &AttachableObject::detachWidget},
        {"detachWidgetById", &AttachableObject::detachWidgetById},
        {"getAttachedWidgetById", &AttachableObject::getAttachedWidgetById},
    });
}

void luaapi::registerThingClass()
{
    // The second string is the base class. It must match the name given in
    // registerAttachableObjectClass, letter for letter, as must the "Thing" that registerItemClass
    // passes.
    g_lua.registerClass("Thing", "AttachableObject");
    // Scripts can use the is rows, such as isItem or isCreature, to learn what kind of thing they
    // hold before calling rows of a narrower class. hasExpireStop and hasWearout have no Thing
    // method behind them here: the lambdas ask the thing's type, so both the thing and its type
    // must be present. Lua names are case sensitive, so hasWearout here and hasWearOut on Item are
    // two different names; renaming either breaks the scripts that use it.
    g_lua.bindClassFunctions<Thing>({
        {"setId", &Thing::setId},
        {"setShader", &Thing::setShader},
        {"setPosition", &Thing::setPosition},
        {"setMarked", &Thing::setMarked},
        {"setAnimate", &Thing::setAnimate},
        {"isMarked", &Thing::isMarked},
        {"getId", &Thing::getId},
        {"getTile", &Thing::getTile},
        {"getPosition", &Thing::getPosition},
        {"getStackPos", &Thing::getStackPos},
        {"getMarketData", &Thing::getMarketData},
        {"getNpcSaleData", &Thing::getNpcSaleData},
        {"getMeanPrice", &Thing::getMeanPrice},
        {"getStackPriority", &Thing::getStackPriority},
        {"getParentContainer", &Thing::getParentContainer},
        {"isItem", &Thing::isItem},
        {"isMonster", &Thing::isMonster},
        {"isNpc", &Thing::isNpc},
        {"isCreature", &Thing::isCreature},
        {"isEffect", &Thing::isEffect},
        {"isMissile", &Thing::isMissile},
        {"isPlayer", &Thing::isPlayer},
        {"isLocalPlayer", &Thing::isLocalPlayer},
        {"isGround", &Thing::isGround},
        {"isGroundBorder", &Thing::isGroundBorder},
        {"isOnBottom", &Thing::isOnBottom},
        {"isOnTop", &Thing::isOnTop},
        {"isContainer", &Thing::isContainer},
        {"isForceUse", &Thing::isForceUse},
        {"isMultiUse", &Thing::isMultiUse},
        {"isRotateable", &Thing::isRotateable},
        {"isNotMoveable", &Thing::isNotMoveable},
        {"isPickupable", &Thing::isPickupable},
        {"isIgnoreLook", &Thing::isIgnoreLook},
        {"isStackable", &Thing::isStackable},
        {"isHookSouth", &Thing::isHookSouth},
        {"isTranslucent", &Thing::isTranslucent},
        {"isFullGround", &Thing::isFullGround},
        {"isMarketable", &Thing::isMarketable},
        {"isUsable", &Thing::isUsable},
        {"isWrapable", &Thing::isWrapable},
        {"isUnwrapable", &Thing::isUnwrapable},
        {"isTopEffect", &Thing::isTopEffect},
        {"isLyingCorpse", &Thing::isLyingCorpse},
        {"getDefaultAction", &Thing::getDefaultAction},
        {"getClassification", &Thing::getClassification},
        {"getCyclopediaType", &Thing::getCyclopediaType},
        {"getProficiencyId", &Thing::getProficiencyId},
        {"setHighlight", &Thing::setHighlight},
        {"isHighlighted", &Thing::isHighlighted},
        {"getExactSize", &Thing::getExactSize},
        {"getScaleFactor", &Thing::getScaleFactor},
        {"setScaleFactor", &Thing::setScaleFactor},
        {"canAnimate", &Thing::canAnimate},
        {"isAmmo", &Thing::isAmmo},
        {"hasExpireStop", [](const ThingPtr& thing) { return thing->getThingType()->hasExpireStop(); }},
        {"hasWearout", [](const ThingPtr& thing) { return thing->getThingType()->hasWearOut(); }},
    });
}

void luaapi::registerItemClass()
{
    g_lua.registerClass("Item", "Thing");
    // Several names repeat rows of Thing, among them getId, isStackable, getMarketData and
    // hasExpireStop, and here they are bound through Item. When the meaning of one changes, check
    // both tables. The create lambda fixes the Lua call to a single id, whatever other parameters
    // or overloads Item::create may have. clone is bound as a method and so needs an existing
    // item.
    g_lua.bindClassFunctions<Item>({
        {"create", [](int id) { return Item::create(id); }},
        {"clone", &Item::clone},
        {"setCount", &Item::setCount},
        {"setTooltip", &Item::setTooltip},
        {"setTier", &Item::setTier},
        {"getCount", &Item::getCount},
        {"getSubType", &Item::getSubType},
        {"getCountOrSubType", &Item::getCountOrSubType},
        {"getId", &Item::getId},
        {"getTooltip", &Item::getTooltip},
        {"getDurationTime", &Item::getDurationTime},
        {"getTier", &Item::getTier},
        {"getCharges", &Item::getCharges},
        {"isStackable", &Item::isStackable},
        {"isMarketable", &Item::isMarketable},
        {"isFluidContainer", &Item::isFluidContainer},
        {"getMarketData", &Item::getMarketData},
        {"getNpcSaleData", &Item::getNpcSaleData},
        {"getMeanPrice", &Item::getMeanPrice},
        {"getClothSlot", &Item::getClothSlot},
        {"hasWearOut", &Item::hasWearOut},
        {"hasClockExpire", &Item::hasClockExpire},
        {"hasExpire", &Item::hasExpire},
        {"hasExpireStop", &Item::hasExpireStop},
        {"getCyclopediaType", &Item::getCyclopediaType},
        {"getProficiencyId", &Item::getProficiencyId},
        {"isDualWield", &Item::isDualWield},
    });
}

void luaapi::registerAttachedEffectClass()
{
    // No base is named, so an attached effect does not take the rows of AttachableObject. That is
    // why attachEffect is bound again below, as a method of AttachedEffect itself.
    g_lua.registerClass("AttachedEffect");
    // The create lambda spells out its parameter types, which tells the binder what to convert: a
    // thing id held in 16 bits, so 0 to 65535, and a category. The rest are mostly setters for
    // look, timing and movement, with getters for a few values such as speed, duration and
    // direction. A script can therefore not read back all that it sets.
    g_lua.bindClassFunctions<AttachedEffect>({
        {"create", [](uint16_t thingId, ThingCategory category) { return AttachedEffect::create(thingId, category); }},
        {"clone", &AttachedEffect::clone},
        {"getId", &AttachedEffect::getId},
        {"getSpeed", &AttachedEffect::getSpeed},
        {"setSpeed", &AttachedEffect::setSpeed},
        {"setOnTop", &AttachedEffect::setOnTop},
        {"setDisableWalkAnimation", &AttachedEffect::setDisableWalkAnimation},
        {"setOpacity", &AttachedEffect::setOpacity},
        {"setDuration", &AttachedEffect::setDuration},
        {"getDuration", &AttachedEffect::getDuration},
        {"setHideOwner", &AttachedEffect::setHideOwner},
        {"setLoop", &AttachedEffect::setLoop},
        {"setPermanent", &AttachedEffect::setPermanent},
        {"isPermanent", &AttachedEffect::isPermanent},
        {"setTransform", &AttachedEffect::setTransform},
        {"setOffset", &AttachedEffect::setOffset},
        {"setDirOffset", &AttachedEffect::setDirOffset},
        {"setOnTopByDir", &AttachedEffect::setOnTopByDir},
        {"setShader", &AttachedEffect::setShader},
        {"setSize", &AttachedEffect::setSize},
        {"canDrawOnUI", &AttachedEffect::canDrawOnUI},
        {"setCanDrawOnUI", &AttachedEffect::setCanDrawOnUI},
        {"attachEffect", &AttachedEffect::attachEffect},
        {"setDrawOrder", &AttachedEffect::setDrawOrder},
        {"setLight", &AttachedEffect::setLight},
        {"setBounce", &AttachedEffect::setBounce},
        {"setPulse", &AttachedEffect::setPulse},
        {"setFade", &AttachedEffect::setFade},
        {"setFollowOwner", &AttachedEffect::setFollowOwner},
        {"isFollowingOwner", &AttachedEffect::isFollowingOwner},
        {"setDirection", &AttachedEffect::setDirection},
        {"getDirection", &AttachedEffect::getDirection},
        {"move", &AttachedEffect::move},
    });
}

void luaapi::registerTileClass()
{
    // A tile is attachable but is not a Thing, so Thing's rows, such as setMarked or getStackPos,
    // do not come with the base. Names found in both tables, like getPosition and isFullGround,
    // are bound here to Tile's own methods.
    g_lua.registerClass("Tile", "AttachableObject");
    // The getTop rows are separate lookups for looking, using, moving, multi-use and creatures,
    // and a script has to choose the one for its action. getThingStackPos asks the tile about a
    // thing, while getStackPos in registerThingClass asks the thing itself. There is no create
    // row, so scripts work on tiles they are given. addThing, removeThing and clean change the
    // tile's content; select, setText, setTimer and setFill are further rows that act on the tile
    // itself.
    g_lua.bindClassFunctions<Tile>({
        {"clean", &Tile::clean},
        {"addThing", &Tile::addThing},
        {"getThing", &Tile::getThing},
        {"getThings", &Tile::getThings},
        {"getItems", &Tile::getItems},
        {"getThingStackPos", &Tile::getThingStackPos},
        {"getThingCount", &Tile::getThingCount},
        {"getTopThing", &Tile::getTopThing},
        {"removeThing", &Tile::removeThing},
        {"getTopLookThing", &Tile::getTopLookThing},
        {"getTopUseThing", &Tile::getTopUseThing},
        {"getTopCreature", &Tile::getTopCreature},
        {"getTopMoveThing", &Tile::getTopMoveThing},
        {"getTopMultiUseThing", &Tile::getTopMultiUseThing},
        {"getPosition", &Tile::getPosition},
        {"getCreatures", &Tile::getCreatures},
        {"getGround", &Tile::getGround},
        {"isWalkable", &Tile::isWalkable},
        {"hasElevation", &Tile::hasElevation},
        {"hasFloorChange", &Tile::hasFloorChange},
        {"isFullGround", &Tile::isFullGround},
        {"isFullyOpaque", &Tile::isFullyOpaque},
        {"isLookPossible", &Tile::isLookPossible},
        {"isEmpty", &Tile::isEmpty},
        {"isClickable", &Tile::isClickable},
        {"isPathable", &Tile::isPathable},
        {"hasCreatures", &Tile::hasCreatures},
        {"select", &Tile::select},
        {"unselect", &Tile::unselect},
        {"isSelected", &Tile::isSelected},
        {"setText", &Tile::setText},
        {"getText", &Tile::getText},
        {"setTimer", &Tile::setTimer},
        {"getTimer", &Tile::getTimer},
        {"setFill", &Tile::setFill},
        {"isCovered", &Tile::isCovered},
        {"isCompletelyCovered", &Tile::isCompletelyCovered},
        {"canShoot", &Tile::canShoot},
    });
}
