/*
 * Makes the g_fonts manager callable from Lua under the same name, for clearing, importing and
 * looking up fonts.
 */
#include "luaapi/arearegistrations.h"

#include "graphics/fontmanager.h"
#include "lua/luabinder.h"

void luaapi::registerFontsLuaApi()
{
    g_lua.bindSingletonFunctions("g_fonts", &g_fonts, {
        {"clearFonts", &FontManager::clearFonts},
        {"importFont", &FontManager::importFont},
        {"importFontWithSize", &FontManager::importFontWithSize},
        {"fontExists", &FontManager::fontExists},
    });
}
