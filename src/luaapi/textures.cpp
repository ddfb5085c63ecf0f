/*
 * Offers Lua three operations of the g_textures object, namely preloading, clearing the cache and
 * live reload, as direct member bindings.
 */
#include "luaapi/arearegistrations.h"

#include "graphics/texturemanager.h"
#include "lua/luabinder.h"

void luaapi::registerTexturesLuaApi()
{
    g_lua.bindSingletonFunctions("g_textures", &g_textures, {
        {"preload", &TextureManager::preload},
        {"clearCache", &TextureManager::clearCache},
        {"liveReload", &TextureManager::liveReload},
    });
}
