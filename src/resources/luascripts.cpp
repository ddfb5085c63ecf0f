#include "resources/resourcemanager.h"

#include <string>
#include <string_view>
#include <vector>

#include "lua/luainterface.h"
#include "lua/luascriptsource.h"
#include "stdext/exception.h"

namespace {

// Lua's scripts come from the virtual file system.
class ResourceScriptSource final : public LuaScriptSource
{
public:
    std::string locateScript(const std::string& name) override
    {
        std::string path = ResourceManager::guessFilePath(name, "lua");
        // Downloaded files are data; running them would run whatever a server sent.
        if (ResourceManager::isDownloadPath(path))
            throw stdext::exception("unable to load script '{}': scripts are never loaded from the download cache", path);
        return path;
    }

    std::string readFile(const std::string& path) override { return g_resources.readFileContents(path); }
    std::vector<std::string> listDirectory(const std::string& directory) override
    {
        return g_resources.listDirectoryFiles(directory);
    }
    bool isDirectory(const std::string& path) override { return g_resources.directoryExists(path); }
    bool isScriptFile(std::string_view fileName) override { return ResourceManager::isFileType(fileName, "lua"); }
};

ResourceScriptSource s_scriptSource;

} // namespace

void ResourceManager::connectLua()
{
    g_lua.setScriptSource(&s_scriptSource);
    // Files may be resolved on any thread; only the thread running Lua may
    // look at its call stack, the others resolve against the root. A state
    // being closed has no running script.
    setScriptDirectorySource([] { return g_lua.canCallLua() && g_lua.isInLuaThread() ? g_lua.getCurrentSourcePath() : std::string(); });
}
