/*
 * Exposes the module system to Lua: g_modules finds, loads and looks up modules, and the Module
 * class lets scripts inspect and control a single one. Module objects reach scripts through the
 * manager's lookups, such as getModule and getCurrentModule.
 */
#include "luaapi/arearegistrations.h"

#include <vector>

#include "lua/luabinder.h"
#include "modules/module.h"
#include "modules/modulemanager.h"
#include "platform/luadevicecasts.h"

void luaapi::registerModulesLuaApi()
{
    g_lua.bindSingletonFunctions("g_modules", &g_modules, {
        {"discoverModules", &ModuleManager::discoverModules},
        {"autoLoadModules", &ModuleManager::autoLoadModules},
        {"discoverModule", &ModuleManager::discoverModule},
        {"ensureModuleLoaded", &ModuleManager::ensureModuleLoaded},
        {"unloadModules", &ModuleManager::unloadModules},
        {"reloadModules", &ModuleManager::reloadModules},
        {"getModule", &ModuleManager::getModule},
        // Lua receives the list as an array.
        {"getModules", [] {
            const auto modules = g_modules.getModules();
            // The vector is a snapshot of pointers: its entries are the manager's own modules, but
            // loading or discovering more of them later does not change an array that a script
            // already holds.
            return std::vector<ModulePtr>(modules.begin(), modules.end());
        }},
        {"getCurrentModule", &ModuleManager::getCurrentModule},
        {"enableAutoReload", &ModuleManager::enableAutoReload},
    });

    g_lua.registerClass<Module>();
    // There is no create row, so this table gives scripts no way to make a module of their own.
    g_lua.bindClassFunctions<Module>({
        {"load", &Module::load},
        {"unload", &Module::unload},
        {"reload", &Module::reload},
        {"canReload", &Module::canReload},
        {"canUnload", &Module::canUnload},
        {"isLoaded", &Module::isLoaded},
        {"isReloadble", &Module::isReloadble},
        {"isSandboxed", &Module::isSandboxed},
        {"getDescription", &Module::getDescription},
        {"getName", &Module::getName},
        {"getAuthor", &Module::getAuthor},
        {"getWebsite", &Module::getWebsite},
        {"getVersion", &Module::getVersion},
        {"getSandbox", &Module::getSandbox},
        {"isAutoLoad", &Module::isAutoLoad},
        {"getAutoLoadPriority", &Module::getAutoLoadPriority},
    });
}
