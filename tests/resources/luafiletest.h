#pragma once

// Lua tests whose scripts are files: a private directory mounted as the root
// of the virtual file system, from which the Lua state loads them.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/files.h"
#include "common/tempdir.h"
#include "lua/luatest.h"
#include "resources/resourcemanager.h"

class LuaFileTest : public luatest::LuaTest
{
protected:
    void TearDown() override
    {
        luatest::LuaTest::TearDown();
        if (m_root) {
            g_resources.removeSearchPath(m_root->path().string());
            g_resources.terminate();
            m_root.reset();
        }
    }

    // A file in the mounted directory; the first call mounts it.
    void writeScript(const std::string& virtualPath, std::string_view code)
    {
        if (!m_root)
            mountRoot();
        writeFile(m_root->path() / virtualPath.substr(1), code);
    }

private:
    void mountRoot()
    {
        m_root.emplace("kvn-lua-tests");
        g_resources.init("lua_tests");
        ASSERT_TRUE(g_resources.addSearchPath(m_root->path().string()));
    }

    std::optional<TempDir> m_root;
};
