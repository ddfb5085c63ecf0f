#pragma once

// g_modules: every known module, discovered from the "kzmod" descriptors in
// the directories at the root of the virtual file system, loaded in priority
// order with their dependencies, and reloaded when their files change once
// live reload is on. Logic thread only.

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "modules/module.h"

class ScheduledEvent;

class ModuleManager
{
public:
    void discoverModules();
    ModulePtr discoverModule(const std::string& moduleFile);
    void autoLoadModules(int32_t maxPriority);
    void ensureModuleLoaded(const std::string& moduleName);
    void unloadModules();
    void reloadModules();
    // Stops the live-reload watch too: at shutdown no module is left to reload.
    void clear();

    ModulePtr getModule(const std::string& moduleName);
    std::deque<ModulePtr> getModules() { return m_modules; }
    ModulePtr getCurrentModule() { return m_currentModule; }
    const std::multimap<int32_t, ModulePtr>& getAutoLoadModules() const { return m_autoLoadModules; }

    // Loaded modules go to the back of the list, unloaded ones to the front.
    void updateModuleLoadOrder(const ModulePtr& module);

    void enableAutoReload();
    bool isAutoReloadEnabled() const { return m_autoReloadEnabled; }

private:
    friend class Module;

    struct ReloadWatch;

    std::deque<ModulePtr> m_modules;
    std::multimap<int32_t, ModulePtr> m_autoLoadModules;
    ModulePtr m_currentModule;
    bool m_autoReloadEnabled{false};
    std::shared_ptr<ReloadWatch> m_reloadWatch;
};

// Never destroyed: modules still listed at exit must not release their Lua
// references after the Lua interface is gone.
extern ModuleManager& g_modules;
