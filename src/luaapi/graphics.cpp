/*
 * Exposes graphics driver details as g_graphics and draw statistics as g_atlas.
 */
#include "luaapi/arearegistrations.h"

#include "graphics/drawpoolmanager.h"
#include "graphics/graphics.h"
#include "lua/luabinder.h"
#include "lua/luageometrycasts.h"

void luaapi::registerGraphicsLuaApi()
{
    g_lua.bindSingletonFunctions("g_graphics", &g_graphics, {
        {"getViewportSize", &Graphics::getViewportSize},
        {"getVendor", &Graphics::getVendor},
        {"getRenderer", &Graphics::getRenderer},
        {"getVersion", &Graphics::getVersion},
    });

    // The Lua name differs from the object behind it: g_atlas.getStats runs on g_drawPool, the
    // draw pool manager.
    g_lua.bindSingletonFunctions("g_atlas", &g_drawPool, {
        {"getStats", &DrawPoolManager::getStats},
    });
}
