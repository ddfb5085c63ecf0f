#include "luaapi/clientluaapi.h"

#include "luaapi/clientregistrations.h"

void registerClientLuaApi()
{
    using namespace luaapi;

    registerThingsSingletons();
    registerGameSingleton();
    registerClientSingletons();
    registerAttachmentSingletons();
    registerWorldGlobalFunctions();

    registerProtocolGameClass();
    registerContainerClass();
    registerAttachableObjectClass();
    registerThingClass();
    registerThingTypeClass();
    registerItemClass();
    registerAttachedEffectClass();
    registerTileClass();
    registerItemWidgetClass();
    registerSpriteWidgetClass();
    registerProgressRectClass();
}
