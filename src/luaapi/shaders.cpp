#include "luaapi/arearegistrations.h"

#include "events/eventdispatcher.h"
#include "graphics/shadermanager.h"
#include "lua/luabinder.h"

void luaapi::registerShadersLuaApi()
{
    // Lua sees a painter program as a plain object with one member.
    g_lua.registerClass<ShaderProgram>();
    g_lua.registerClass<PainterShaderProgram>();
    g_lua.bindClassFunctions<PainterShaderProgram>({
        {"addMultiTexture", &PainterShaderProgram::addMultiTexture},
    });

    g_lua.bindSingletonFunctions("g_shaders", &g_shaders, {
        {"createShader", &ShaderManager::createShader},
        {"createFragmentShader", &ShaderManager::createFragmentShader},
        {"createFragmentShaderFromCode", &ShaderManager::createFragmentShaderFromCode},
        {"setupMapShader", &ShaderManager::setupMapShader},
        {"setupTextShader", &ShaderManager::setupTextShader},
        {"setupItemShader", &ShaderManager::setupItemShader},
        {"setupOutfitShader", &ShaderManager::setupOutfitShader},
        {"setupMountShader", &ShaderManager::setupMountShader},
        {"addMultiTexture", &ShaderManager::addMultiTexture},
        {"getShader", &ShaderManager::getShader},
        // Lookups made before the main thread's next poll still find the programs.
        {"clear", [] { g_mainDispatcher.addEvent([] { g_shaders.clear(); }); }},
    });
}
