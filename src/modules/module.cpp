/*
 * Carries one Lua module through its life: discover() fills it from its descriptor, load() brings
 * up its dependencies before running its scripts and load hook, and unload() runs the unload hook
 * and empties the sandbox table. Modules share one Lua interface, so code of a module runs under a
 * guard that swaps the global environment, and errors are caught here after the stack is cut back
 * to its former height. Other modules are looked up by name through g_modules, whose list is
 * reordered after a load or unload.
 */
#include "modules/module.h"

#include <algorithm>
#include <utility>

#include "core/clock.h"
#include "core/logger.h"
#include "kzml/kzmlnode.h"
#include "lua/luainterface.h"
#include "modules/modulemanager.h"
#include "resources/resourcemanager.h"
#include "stdext/exception.h"
#include "stdext/string.h"

namespace {

bool contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Only a dot in the last path element starts an extension.
std::string removeExtension(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    // "/mod/init.lua" has its dot at 9 and its slash at 4, so it becomes "/mod/init"; "/a.b/init"
    // has them at 2 and 4 and stays whole.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path;
    return path.substr(0, dot);
}

// The texts of the non-null children of a list key, in order.
std::vector<std::string> listValues(const KZMLNodePtr& moduleNode, const std::string& key)
{
    std::vector<std::string> values;
    if (const KZMLNodePtr node = moduleNode->get(key)) {
        for (const KZMLNodePtr& item : node->children())
            values.push_back(item->value<std::string>());
    }
    return values;
}

void appendAll(std::vector<std::string>& list, const std::vector<std::string>& values)
{
    list.insert(list.end(), values.begin(), values.end());
}

// Code of a hook key and its chunk name, e.g. "@/mod/mod.kzmod:14:[@onLoad]".
void readHook(const KZMLNodePtr& moduleNode, const std::string& key, std::string& code, std::string& source)
{
    // A missing key leaves both strings as they were. Empty code is how runScripts() and unload()
    // know there is no hook.
    if (const KZMLNodePtr node = moduleNode->get(key)) {
        code = node->value<std::string>();
        // The leading "@" tells Lua that the chunk name is a file name, so error messages show it
        // as a location and do not quote it as source text.
        source = "@" + node->source() + ":[" + std::string(node->tag()) + "]";
    }
}

// Runs a chunk already on the stack with no arguments and no results.
void callChunk()
{
    g_lua.safeCall(0, 0);
}

// Drops what a failed step left above `base`; a Lua exception may already
// have emptied the frame.
void restoreStack(int base)
{
    const int extra = g_lua.stackSize() - base;
    if (extra > 0)
        g_lua.pop(extra);
}

// Runs a module's code with its own global environment, the sandbox or the
// real globals, and puts back the one in force before: the code of one
// module may load or unload another.
class ModuleEnvironment
{
public:
    // The reference to the environment in force is taken in the initialiser, before the body
    // switches it; -1 stands for the real globals.
    explicit ModuleEnvironment(int sandbox) : m_previous(g_lua.refGlobalEnvironment())
    {
        if (sandbox != -1)
            g_lua.setGlobalEnvironment(sandbox);
        else
            g_lua.resetGlobalEnvironment();
    }
    ~ModuleEnvironment()
    {
        // The reference is given up only after it has served to restore the environment.
        g_lua.setGlobalEnvironment(m_previous);
        g_lua.unref(m_previous);
    }
    // A copy would restore the environment and release the same reference a second time.
    ModuleEnvironment(const ModuleEnvironment&) = delete;
    ModuleEnvironment& operator=(const ModuleEnvironment&) = delete;

private:
    int m_previous;
};

} // namespace

Module::Module(std::string name) : m_name(std::move(name))
{
    // Without a running Lua interface the reference stays -1 and no table is made.
    if (g_lua.isInitialized()) {
        m_sandboxEnv = g_lua.newSandboxEnv();
        m_sandboxState = g_lua.getStateId();
    }
}

Module::~Module()
{
    // The state id goes along because a reference number has meaning only in the state that issued
    // it.
    g_lua.releaseRef(m_sandboxEnv, m_sandboxState);
}

ModulePtr Module::self()
{
    return std::static_pointer_cast<Module>(shared_from_this());
}

// Lua's require looks in package.loaded first, so the sandbox table stored there under the
// module's name is what require returns. Storing nil takes the entry out again.
void Module::setPackageLoaded(bool loaded)
{
    const int base = g_lua.stackSize();
    g_lua.getGlobalField("package", "loaded");
    // A script may have replaced package.loaded; setting a field of a
    // non-table would raise a Lua error with no handler.
    if (g_lua.isTable()) {
        if (loaded)
            g_lua.getRef(m_sandboxEnv);
        else
            g_lua.pushNil();
        g_lua.setField(m_name);
    }
    restoreStack(base);
}

bool Module::load()
{
    // A module already loading (one of its scripts asked for it again,
    // perhaps through autoLoadModules) is not loaded a second time.
    if (m_loaded || m_loading || !m_enabled)
        return true;
    // True means that nothing failed, not that the module is loaded: a disabled module or one for
    // other devices also returns true, and so does not stop a module that depends on it.
    if (!m_devices.empty() && !hasSupportedDevice(g_platform.getDevice()))
        return true;
    m_loading = true;

    const int64_t startTime = Clock::realMillis();
    g_modules.m_currentModule = self();
    const int base = g_lua.stackSize();
    try {
        // Entered before any script runs, so code that requires this module while it loads finds
        // its table. The handler below takes the entry out again.
        setPackageLoaded(true);
        loadDependencies();
        {
            // The inner block puts the former environment back as soon as the scripts end; when
            // one throws, this happens before the handler runs.
            const ModuleEnvironment environment(m_sandboxed ? m_sandboxEnv : -1);
            runScripts();
        }
        m_loaded = true;
        g_logger.debug("Loaded module '{}' ({:.2f}s)", m_name, (Clock::realMillis() - startTime) / 1000.0);
    } catch (const std::exception& e) {
        restoreStack(base);
        setPackageLoaded(false);
        // Cleared on failure too, or each later load() would return true at once without trying.
        m_loading = false;
        g_logger.error("Unable to load module '{}': {}", m_name, e.what());
        g_modules.m_currentModule = nullptr;
        return false;
    }
    m_loading = false;

    // m_loaded must be set by now, since the manager reads it to choose the end of the list. The
    // module goes to the back, behind the dependencies loaded before it.
    g_modules.updateModuleLoadOrder(self());

    // A copy: the loads below may run discovery, which appends to the list.
    const std::vector<std::string> loadLater = m_loadLaterModules;
    for (const std::string& laterName : loadLater) {
        // These come after m_loaded is set, so such a module may itself depend on this one. A
        // missing or failing one does not change the result of this load().
        const ModulePtr later = g_modules.getModule(laterName);
        if (!later)
            g_logger.error("Unable to find module '{}' required by '{}'", laterName, m_name);
        else if (!later->isLoaded())
            later->load();
    }

    g_modules.m_currentModule = nullptr;
    return true;
}

void Module::loadDependencies()
{
    // A copy, because loading a dependency may run discovery, which appends to m_dependencies.
    const std::vector<std::string> dependencies = m_dependencies;
    for (const std::string& dependencyName : dependencies) {
        if (dependencyName == m_name)
            throw stdext::exception("cannot depend on itself");
        const ModulePtr dependency = g_modules.getModule(dependencyName);
        if (!dependency)
            throw stdext::exception("dependency '{}' was not found", dependencyName);
        // Tested before the dependency is loaded: if A lists B and B lists A, loading A finds A
        // among B's dependencies and throws, and load() logs it and returns false.
        if (dependency->hasDependency(m_name, true))
            throw stdext::exception("dependency '{}' is recursively depending on itself", dependencyName);
        if (!dependency->isLoaded() && !dependency->load())
            throw stdext::exception("dependency '{}' has failed to load", dependencyName);
    }
}

void Module::runScripts()
{
    const std::vector<std::string> scripts = m_scripts;
    for (const std::string& script : scripts) {
        g_lua.loadScript(script);
        callChunk();
    }
    if (!m_onLoadCode.empty()) {
        g_lua.loadBuffer(m_onLoadCode, m_onLoadSource);
        // With the sandbox table pushed on top, the chunk lies at -2 and gets that table as its
        // own environment.
        if (m_sandboxed) {
            g_lua.getRef(m_sandboxEnv);
            g_lua.setEnv(-2);
        }
        callChunk();
    }
}

void Module::unload()
{
    // An unload under way (its hook asked for it again, perhaps through
    // unloadModules) is not started a second time.
    if (!m_loaded || m_unloading)
        return;
    m_unloading = true;

    const int base = g_lua.stackSize();
    try {
        const ModuleEnvironment environment(m_sandboxed ? m_sandboxEnv : -1);
        if (!m_onUnloadCode.empty()) {
            g_lua.loadBuffer(m_onUnloadCode, m_onUnloadSource);
            callChunk();
        }
    } catch (const std::exception& e) {
        // A failing hook is only logged; the steps below still run and the module ends up
        // unloaded.
        restoreStack(base);
        g_logger.error("Unable to unload module '{}': {}", m_name, e.what());
    }
    m_unloading = false;

    // The table is emptied, not replaced: the constructor makes it once, and the next load() uses
    // it again.
    g_lua.getRef(m_sandboxEnv);
    if (g_lua.isTable())
        g_lua.clearTable();
    g_lua.pop();
    setPackageLoaded(false);
    // Must come before the reordering, which moves a module that is not loaded to the front.
    m_loaded = false;
    g_modules.updateModuleLoadOrder(self());
}

bool Module::reload()
{
    // Returns at once for a module that is not loaded, so reload() then simply loads it.
    unload();
    return load();
}

int Module::getSandbox(LuaInterface* lua)
{
    lua->getRef(m_sandboxEnv);
    return 1;
}

bool Module::hasDependants()
{
    for (const ModulePtr& module : g_modules.getModules()) {
        if (module->isLoaded() && module->hasDependency(m_name, false))
            return true;
    }
    return false;
}

bool Module::hasDependency(const std::string& name, bool recursive)
{
    std::unordered_set<const Module*> visited;
    return hasDependency(name, recursive, visited);
}

bool Module::hasDependency(const std::string& name, bool recursive, std::unordered_set<const Module*>& visited)
{
    // Names are compared before any lookup, so a direct dependency counts even if no such module
    // is known.
    if (contains(m_dependencies, name))
        return true;
    if (!recursive)
        return false;
    // Marked before going deeper: with A to B to A, the search from A skips A when B leads back to
    // it.
    visited.insert(this);
    for (const std::string& dependencyName : m_dependencies) {
        const ModulePtr dependency = g_modules.getModule(dependencyName);
        if (!dependency || visited.contains(dependency.get()))
            continue;
        if (dependency->hasDependency(name, true, visited))
            return true;
    }
    return false;
}

bool Module::hasSupportedDevice(Platform::Device device) const
{
    // An unknown type or system in an entry matches any device. An empty list matches none, which
    // is why load() asks only when there are entries.
    return std::any_of(m_devices.begin(), m_devices.end(), [&](const Platform::Device& entry) {
        return (entry.type == Platform::DeviceUnknown || entry.type == device.type) &&
               (entry.os == Platform::OsUnknown || entry.os == device.os);
    });
}

void Module::discover(const KZMLNodePtr& moduleNode)
{
    m_description = moduleNode->valueAt<std::string>("description", "none");
    m_author = moduleNode->valueAt<std::string>("author", "none");
    m_website = moduleNode->valueAt<std::string>("website", "none");
    m_version = moduleNode->valueAt<std::string>("version", "none");
    m_enabled = moduleNode->valueAt<bool>("enabled", true);
    m_autoLoad = moduleNode->valueAt<bool>("autoload", false);
    m_reloadable = moduleNode->valueAt<bool>("reloadable", true);
    m_sandboxed = moduleNode->valueAt<bool>("sandboxed", false);
    // Auto loading runs in ascending priority up to a limit, so a module without this key is left
    // out by any limit below 9999.
    m_autoLoadPriority = moduleNode->valueAt<int32_t>("autoload-priority", 9999);

    for (const std::string& entry : listValues(moduleNode, "devices")) {
        const std::vector<std::string> pieces = stdext::split(entry, ":");
        if (pieces.empty())
            continue;
        Platform::Device device;
        device.type = g_platform.getDeviceTypeByName(pieces[0]);
        // An entry without a colon names only the device type and so fits every system.
        device.os = pieces.size() > 1 ? g_platform.getOsByName(pieces[1]) : Platform::OsUnknown;
        m_devices.push_back(device);
    }

    appendAll(m_dependencies, listValues(moduleNode, "dependencies"));
    if (const KZMLNodePtr scriptsNode = moduleNode->get("scripts"))
        addScripts(scriptsNode);
    appendAll(m_loadLaterModules, listValues(moduleNode, "load-later"));

    readHook(moduleNode, "@onLoad", m_onLoadCode, m_onLoadSource);
    readHook(moduleNode, "@onUnload", m_onUnloadCode, m_onUnloadSource);
}

void Module::addScripts(const KZMLNodePtr& scriptsNode)
{
    const std::string& source = scriptsNode->source();
    for (const KZMLNodePtr& item : scriptsNode->children()) {
        // Paths are kept without extension, relative ones resolved against the descriptor's own
        // path.
        std::string path = removeExtension(stdext::resolve_path(item->value<std::string>(), source));

        if (path.empty() || path.back() != '*') {
            m_scripts.push_back(path);
            continue;
        }
        path.pop_back();
        if (!path.empty() && path.back() == '/')
            path.pop_back();
        for (const std::string& file : g_resources.listDirectoryFiles(path, true, false, true)) {
            if (!ResourceManager::isFileType(file, "lua"))
                continue;
            // Drops the four characters of ".lua", in line with the paths stored above.
            std::string script = file.substr(0, file.size() - 4);
            // A script named before the wildcard keeps its earlier place and runs once: "init"
            // followed by "*" runs init first, then the others.
            if (!contains(m_scripts, script))
                m_scripts.push_back(std::move(script));
        }
    }
}
