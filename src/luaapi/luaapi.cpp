/*
 * Fills the Lua state with the framework's whole interface by calling one registration function
 * per area, in a fixed order. The functions pass nothing to each other: what they share is g_lua
 * and the tables that earlier calls left in it. A new area takes effect only once its function is
 * called here, after the call that creates any base class it names.
 */
#include "luaapi/luaapi.h"

#include "luaapi/arearegistrations.h"

void registerFrameworkLuaApi()
{
    using namespace luaapi;

    // A class is registered after its Lua base, and later registrations
    // (the client's) add to these same tables.
    registerGlobalFunctions();
    registerPlatformLuaApi();
    registerApplicationLuaApi();
    registerCryptLuaApi();
    registerClockLuaApi();
    registerConfigManagerLuaApi();
    registerLoggerLuaApi();
    registerModulesLuaApi();
    registerDispatcherLuaApi();
    registerResourcesLuaApi();
    registerStatsLuaApi();
    registerProxyLuaApi();
    registerHttpLuaApi();
    registerConfigLuaClass();
    registerEventLuaClasses();
    registerGraphicalApplicationLuaApi();
    registerWindowLuaApi();
    registerMouseLuaApi();
    registerGraphicsLuaApi();
    registerTexturesLuaApi();
    registerFontsLuaApi();
    registerShadersLuaApi();
    registerParticlesLuaApi();
    registerParticleEffectTypeLuaClass();
    // Creates the Protocol class that the client's ProtocolGame later names as its base.
    registerNetworkLuaApi();
    registerSoundLuaApi();
    registerUiLuaApi();
    registerUIWidgetTextLuaApi();
    registerUiStyleLuaApi();
    registerUiWidgetDrawingLuaApi();
    registerUiLayoutsLuaApi();
    registerUiInputLuaApi();
    registerUiHtmlLuaApi();
    registerUiTextEditLuaClass();
    // Binds onto UIWidget without registering it, so it cannot move ahead of the call that creates
    // that class.
    registerHtmlDocumentsLuaApi();
    registerUiWidgetAccessorsLuaApi();
    registerUiQrCodeLuaClass();
    registerUiParticlesLuaClass();
}
