#pragma once

// One module of Lua code: a directory of the virtual file system with a
// "kzmod" descriptor naming its scripts, dependencies, start-up order and the
// code run when it is loaded and unloaded. Modules are kept by g_modules.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "kzml/declarations.h"
#include "lua/luaobject.h"
#include "platform/platform.h"

class Module;
using ModulePtr = std::shared_ptr<Module>;

class Module : public LuaObject
{
public:
    explicit Module(std::string name);
    ~Module() override;

    bool load();
    void unload();
    bool reload();

    bool canReload() { return m_reloadable && !hasDependants(); }
    bool canUnload() { return m_loaded && canReload(); }

    bool isLoaded() const { return m_loaded; }
    // The Lua name keeps this spelling.
    bool isReloadble() const { return m_reloadable; }
    bool isSandboxed() const { return m_sandboxed; }
    bool isAutoLoad() const { return m_autoLoad; }
    bool isEnabled() const { return m_enabled; }
    int32_t getAutoLoadPriority() const { return m_autoLoadPriority; }
    const std::string& getName() const { return m_name; }
    const std::string& getDescription() const { return m_description; }
    const std::string& getAuthor() const { return m_author; }
    const std::string& getWebsite() const { return m_website; }
    const std::string& getVersion() const { return m_version; }
    const std::vector<std::string>& getDependencies() const { return m_dependencies; }
    const std::vector<std::string>& getScripts() const { return m_scripts; }
    const std::vector<std::string>& getLoadLaterModules() const { return m_loadLaterModules; }
    const std::vector<Platform::Device>& getDevices() const { return m_devices; }
    const std::string& getOnLoadSource() const { return m_onLoadSource; }
    const std::string& getOnUnloadSource() const { return m_onUnloadSource; }

    // Pushes the sandbox table; one Lua result.
    int getSandbox(LuaInterface* lua);

    // Whether a loaded module lists this one among its direct dependencies.
    bool hasDependants();
    // The name is a direct dependency or, when recursive, a dependency of a
    // known dependency. Each module is visited once, so cycles end.
    bool hasDependency(const std::string& name, bool recursive);
    bool hasSupportedDevice(Platform::Device device) const;

    // Reads the descriptor's keys; lists are appended to. Throws on a value
    // that does not cast.
    void discover(const KZMLNodePtr& moduleNode);

private:
    bool hasDependency(const std::string& name, bool recursive, std::unordered_set<const Module*>& visited);
    void loadDependencies();
    void runScripts();
    void addScripts(const KZMLNodePtr& scriptsNode);
    void setPackageLoaded(bool loaded);
    ModulePtr self();

    bool m_enabled{true};
    bool m_loaded{false};
    // Set while load() runs: a script of the module may ask for it again.
    bool m_loading{false};
    // Set while unload() runs its hook.
    bool m_unloading{false};
    bool m_autoLoad{false};
    bool m_reloadable{false};
    bool m_sandboxed{false};
    int32_t m_autoLoadPriority{0};
    int m_sandboxEnv{-1};
    // The Lua state the sandbox reference belongs to.
    uint32_t m_sandboxState{0};
    std::string m_onLoadSource;
    std::string m_onLoadCode;
    std::string m_onUnloadSource;
    std::string m_onUnloadCode;
    std::string m_name;
    std::string m_description;
    std::string m_author;
    std::string m_website;
    std::string m_version;
    std::vector<std::string> m_dependencies;
    std::vector<std::string> m_scripts;
    std::vector<std::string> m_loadLaterModules;
    std::vector<Platform::Device> m_devices;
};
