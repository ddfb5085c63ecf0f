#pragma once

#include <string>
#include <string_view>
#include <vector>

// Where the Lua state finds its script files: the file system layer
// installs one (g_lua.setScriptSource), as Lua itself reads no files.
class LuaScriptSource
{
public:
    virtual ~LuaScriptSource() = default;

    // The path of the script a name stands for, its ".lua" added when
    // missing; throws stdext::exception for paths scripts may never come from.
    virtual std::string locateScript(const std::string& name) = 0;
    // The whole file; throws stdext::exception when it cannot be read.
    virtual std::string readFile(const std::string& path) = 0;
    virtual std::vector<std::string> listDirectory(const std::string& directory) = 0;
    virtual bool isDirectory(const std::string& path) = 0;
    virtual bool isScriptFile(std::string_view fileName) = 0;
};
