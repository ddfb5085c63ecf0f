/*
 * Gives scripts two client singletons, g_gameConfig and g_client, in one registration step.
 * Neither block depends on the other, so their order is free.
 */
#include "luaapi/clientregistrations.h"

#include "client/client.h"
#include "features/gameconfig.h"
#include "lua/luabinder.h"

void luaapi::registerClientSingletons()
{
    // Apart from loadFonts these rows only read: a script can ask for the sprite size or a font
    // name but has no row here to change them.
    g_lua.bindSingletonFunctions("g_gameConfig", &g_gameConfig, {
        {"loadFonts", &GameConfig::loadFonts},
        {"getSpriteSize", &GameConfig::getSpriteSize},
        {"isDrawingInformationByWidget", &GameConfig::isDrawingInformationByWidget},
        {"isAdjustCreatureInformationBasedCropSize", &GameConfig::isAdjustCreatureInformationBasedCropSize},
        {"isUseCropSizeForUIDraw", &GameConfig::isUseCropSizeForUIDraw},
        {"getShieldBlinkTicks", &GameConfig::getShieldBlinkTicks},
        {"getCreatureNameFontName", &GameConfig::getCreatureNameFontName},
        {"getAnimatedTextFontName", &GameConfig::getAnimatedTextFontName},
        {"getStaticTextFontName", &GameConfig::getStaticTextFontName},
        {"getWidgetTextFontName", &GameConfig::getWidgetTextFontName},
    });

    // Setters without getters: a script that needs the current alpha again must remember it.
    g_lua.bindSingletonFunctions("g_client", &g_client, {
        {"setEffectAlpha", &Client::setEffectAlpha},
        {"setMissileAlpha", &Client::setMissileAlpha},
    });
}
