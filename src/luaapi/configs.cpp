/*
 * Exposes configurations to Lua in two parts: the g_configs table, through which scripts reach
 * them, and the Config class, whose methods work on one of them. The node rows pass KZML nodes
 * between Lua and C++, which is what the included casts are for.
 */
#include "luaapi/arearegistrations.h"

#include "kzml/kzmlnode.h"
#include "kzml/luakzmlcasts.h"
#include "lua/luabinder.h"
#include "settings/configmanager.h"

void luaapi::registerConfigManagerLuaApi()
{
    // Three rows deal with the settings (getSettings, loadSettings, saveSettings); get, load,
    // unload and create serve other configurations.
    g_lua.bindSingletonFunctions("g_configs", &g_configs, {
        {"getSettings", &ConfigManager::getSettings},
        {"get", &ConfigManager::get},
        {"loadSettings", &ConfigManager::loadSettings},
        {"load", &ConfigManager::load},
        {"unload", &ConfigManager::unload},
        {"create", &ConfigManager::create},
        {"saveSettings", &ConfigManager::saveSettings},
    });
}

void luaapi::registerConfigLuaClass()
{
    // No creator: configurations come from g_configs.
    g_lua.registerClass<Config>();
    g_lua.bindClassFunctions<Config>({
        {"save", &Config::save},
        {"setValue", &Config::setValue},
        {"setList", &Config::setList},
        {"getValue", &Config::getValue},
        {"getList", &Config::getList},
        {"exists", &Config::exists},
        {"remove", &Config::remove},
        {"setNode", &Config::setNode},
        {"getNode", &Config::getNode},
        {"getNodeSize", &Config::getNodeSize},
        {"getOrCreateNode", &Config::getOrCreateNode},
        {"mergeNode", &Config::mergeNode},
        {"getFileName", &Config::getFileName},
        {"clear", &Config::clear},
    });
}
