/*
 * Runs the registration steps of the client's Lua interface in a fixed sequence. The steps return
 * nothing and take no arguments, so what one leaves registered in g_lua is all that a later one
 * can build on.
 */
#include "luaapi/clientluaapi.h"

#include "luaapi/clientregistrations.h"

void registerClientLuaApi()
{
    using namespace luaapi;

    registerThingsSingletons();
    registerMapSingleton();
    registerMinimapSingleton();
    registerGameSingleton();
    registerClientSingletons();
    registerAttachmentSingletons();
    registerPaperdollSingleton();
    registerOutfitGlobalFunctions();
    registerWorldGlobalFunctions();

    registerProtocolGameClass();
    registerContainerClass();
    registerAttachableObjectClass();
    // Must stay ahead of the Creature, Effect and Missile steps, which name "Thing" as their base.
    registerThingClass();
    registerCreatureClass();
    registerThingTypeClass();
    registerItemClass();
    registerEffectClass();
    registerMissileClass();
    registerAttachedEffectClass();
    registerPaperdollClass();
    registerMapTextClasses();
    // Player, Npc and Monster name "Creature" as their base, so registerCreatureClass has to come
    // earlier.
    registerCreatureKindClasses();
    registerTileClass();
    registerItemWidgetClass();
    registerEffectWidgetClass();
    registerMissileWidgetClass();
    registerSpriteWidgetClass();
    registerCreatureWidgetClass();
    registerMapWidgetClass();
    registerMinimapWidgetClass();
    registerProgressRectClass();
    registerUiGraphLuaClass();
    registerMapAnchorLayoutClass();
}
