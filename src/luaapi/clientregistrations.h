#pragma once

// The steps of the client's Lua interface, called in this order by
// registerClientLuaApi: the singleton tables, the global functions, then
// the classes (a base before what derives from it). Each is defined in the
// file of its area in this folder.
namespace luaapi {

// g_things, g_sprites, g_spriteAppearances.
void registerThingsSingletons();
void registerMapSingleton();
void registerMinimapSingleton();
// g_game: the session, its versions, features and operating system.
void registerGameSingleton();
// g_gameConfig and g_client.
void registerClientSingletons();
// g_attachedEffects.
void registerAttachmentSingletons();
void registerPaperdollSingleton();
// getOutfitColor.
void registerOutfitGlobalFunctions();
// getAngleFromPos, getDirectionFromPos.
void registerWorldGlobalFunctions();

void registerProtocolGameClass();
void registerContainerClass();
void registerAttachableObjectClass();
void registerThingClass();
void registerCreatureClass();
void registerThingTypeClass();
void registerItemClass();
void registerEffectClass();
void registerMissileClass();
void registerAttachedEffectClass();
void registerPaperdollClass();
// StaticText and AnimatedText.
void registerMapTextClasses();
// Player, Npc, Monster and LocalPlayer.
void registerCreatureKindClasses();
void registerTileClass();
void registerItemWidgetClass();
void registerEffectWidgetClass();
void registerMissileWidgetClass();
void registerSpriteWidgetClass();
void registerCreatureWidgetClass();
void registerMapWidgetClass();
void registerMinimapWidgetClass();
void registerProgressRectClass();
// UIGraph: a framework widget the client registers among its own.
void registerUiGraphLuaClass();
// Known by name only: the minimap makes its own.
void registerMapAnchorLayoutClass();

} // namespace luaapi
