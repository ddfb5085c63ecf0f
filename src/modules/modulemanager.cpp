#include "modules/modulemanager.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "core/appidentity.h"
#include "core/clock.h"
#include "core/global.h"
#include "core/logger.h"
#include "core/workerpool.h"
#include "events/eventdispatcher.h"
#include "kzml/kzmldocument.h"
#include "platform/platformwindow.h"
#include "resources/resourcemanager.h"

namespace
{
    Global<ModuleManager> s_modules;
}

constinit ModuleManager& g_modules = s_modules.object;

namespace {

constexpr int32_t ReloadCheckInterval = 500;
// Passes of reloadModules: dependency chains up to this deep reload bottom up.
constexpr int ReloadPasses = 10;
// How long clear() waits for a file scan that is under way.
constexpr int64_t ScanWaitMillis = 2000;

// One watched file. Shared between the watch list and the scans, so a time
// recorded by one scan is seen by the next.
struct FileInfo
{
    std::string path;
    int64_t time;
};

// Modules are named, not held: a scan on a worker thread must never own the
// last reference to a module, whose destruction touches the Lua state.
struct WatchEntry
{
    std::string moduleName;
    std::vector<std::shared_ptr<FileInfo>> files;
};

using WatchList = std::shared_ptr<const std::vector<WatchEntry>>;

// True while a scan task is queued or running: at most one at a time.
std::atomic<bool> s_scanning{false};

struct ScanningGuard
{
    ~ScanningGuard() { s_scanning.store(false); }
};

} // namespace

// The check event owns the watch list; the manager keeps what stops it.
struct ModuleManager::ReloadWatch
{
    // Set by clear(): scans and reloads still under way then do nothing.
    std::shared_ptr<std::atomic<bool>> stopped = std::make_shared<std::atomic<bool>>(false);
    ScheduledEventPtr event;
};

namespace {

// Worker thread: posts the reload of the first module with a changed file.
void scanFiles(const std::vector<WatchEntry>& entries, const std::shared_ptr<std::atomic<bool>>& stopped,
               const std::function<void(const std::string&)>& postReload)
{
    for (const WatchEntry& entry : entries) {
        for (const auto& file : entry.files) {
            if (stopped->load())
                return;
            const int64_t time = g_resources.getFileTime(file->path);
            if (time > file->time) {
                file->time = time;
                postReload(entry.moduleName);
                return;
            }
        }
    }
}

} // namespace

void ModuleManager::discoverModules()
{
    m_autoLoadModules.clear();
    for (const std::string& entry : g_resources.listDirectoryFiles("/")) {
        const std::string directory = "/" + entry;
        for (const std::string& file : g_resources.listDirectoryFiles(directory)) {
            if (!ResourceManager::isFileType(file, "kzmod"))
                continue;
            const ModulePtr module = discoverModule(directory + "/" + file);
            if (module && module->isAutoLoad())
                m_autoLoadModules.emplace(module->getAutoLoadPriority(), module);
        }
    }
}

ModulePtr ModuleManager::discoverModule(const std::string& moduleFile)
{
    ModulePtr module;
    try {
        const KZMLDocumentPtr document = KZMLDocument::parse(moduleFile);
        const KZMLNodePtr moduleNode = document->at("Module");
        const std::string name = moduleNode->valueAt<std::string>("name");

        module = getModule(name);
        const bool created = !module;
        if (created)
            module = std::make_shared<Module>(name);
        module->discover(moduleNode);
        if (created)
            m_modules.push_back(module);
    } catch (const std::exception& e) {
        g_logger.error("Unable to discover module from file '{}': {}", moduleFile, e.what());
    }
    return module;
}

void ModuleManager::autoLoadModules(int32_t maxPriority)
{
    // A copy: a module's scripts may run discovery, which rebuilds the map.
    const auto candidates = m_autoLoadModules;
    for (const auto& [priority, module] : candidates) {
        if (priority > maxPriority)
            break;
        module->load();
    }
}

void ModuleManager::ensureModuleLoaded(const std::string& moduleName)
{
    const ModulePtr module = getModule(moduleName);
    if (!module || !module->load())
        g_logger.fatal("Unable to load '{}' module", moduleName);
}

void ModuleManager::unloadModules()
{
    for (const ModulePtr& module : getModules())
        module->unload();
}

void ModuleManager::reloadModules()
{
    std::deque<ModulePtr> toLoad;
    for (int pass = 0; pass < ReloadPasses; ++pass) {
        for (const ModulePtr& module : getModules()) {
            if (module->isLoaded() && module->isReloadble() && !module->hasDependants()) {
                module->unload();
                toLoad.push_front(module);
            }
        }
    }
    for (const ModulePtr& module : toLoad)
        module->load();
}

void ModuleManager::clear()
{
    if (m_reloadWatch) {
        m_reloadWatch->stopped->store(true);
        if (m_reloadWatch->event)
            m_reloadWatch->event->cancel();
        m_reloadWatch.reset();
        // A scan under way may still be reading file times.
        const int64_t deadline = Clock::realMillis() + ScanWaitMillis;
        while (s_scanning.load() && Clock::realMillis() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_modules.clear();
    m_autoLoadModules.clear();
    m_currentModule = nullptr;
}

ModulePtr ModuleManager::getModule(const std::string& moduleName)
{
    for (const ModulePtr& module : m_modules) {
        if (module->getName() == moduleName)
            return module;
    }
    return nullptr;
}

void ModuleManager::updateModuleLoadOrder(const ModulePtr& module)
{
    const auto it = std::find(m_modules.begin(), m_modules.end(), module);
    if (it != m_modules.end())
        m_modules.erase(it);
    if (module->isLoaded())
        m_modules.push_back(module);
    else
        m_modules.push_front(module);
}

void ModuleManager::enableAutoReload()
{
    if (m_autoReloadEnabled)
        return;

    g_window.setTitle(g_appIdentity.getName() + " (LIVE RELOAD ENABLED)");
    m_autoReloadEnabled = true;

    auto entries = std::make_shared<std::vector<WatchEntry>>();
    for (const ModulePtr& module : getModules()) {
        if (!module->isReloadble())
            continue;
        WatchEntry entry{module->getName(), {}};
        for (const std::string& file : g_resources.listDirectoryFiles("/" + module->getName(), true, false, true)) {
            const int64_t time = g_resources.getFileTime(file);
            if (time > 0)
                entry.files.push_back(std::make_shared<FileInfo>(FileInfo{file, time}));
        }
        if (entry.files.empty())
            g_logger.warning("ERROR: unable to find any file for module(" + module->getName() + ")");
        else
            entries->push_back(std::move(entry));
    }

    auto watch = std::make_shared<ReloadWatch>();
    const auto stopped = watch->stopped;
    auto postReload = [stopped](const std::string& moduleName) {
        g_dispatcher.addEvent([moduleName, stopped] {
            if (stopped->load())
                return;
            const ModulePtr module = g_modules.getModule(moduleName);
            if (!module)
                return;
            g_logger.info("Reloading " + moduleName);
            module->reload();
        });
    };
    watch->event = g_dispatcher.cycleEvent(
        [list = WatchList(std::move(entries)), stopped, postReload] {
            if (s_scanning.exchange(true))
                return;
            g_workerPool.detach([list, stopped, postReload] {
                ScanningGuard guard;
                scanFiles(*list, stopped, postReload);
            });
        },
        ReloadCheckInterval);
    m_reloadWatch = std::move(watch);
}
