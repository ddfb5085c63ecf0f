#pragma once

// Shared scaffolding of the resource tests: a fresh archive layer and a
// private temporary directory per test, files and zip packages made on the spot.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <physfs.h>

#include "common/files.h"
#include "common/tempdir.h"
#include "core/appidentity.h"
#include "resources/downloadcache.h"
#include "resources/resourcemanager.h"
#include "stdext/exception.h"

namespace resourcetest {

namespace fs = std::filesystem;

// A zip of every file under `sourceDir`, names relative to it.
inline void makeZip(const fs::path& sourceDir, const fs::path& zipFile)
{
    const std::string script =
        "import os, sys, zipfile\n"
        "src, out = sys.argv[1], sys.argv[2]\n"
        "with zipfile.ZipFile(out, 'w') as z:\n"
        "    for root, dirs, files in os.walk(src):\n"
        "        for f in sorted(files):\n"
        "            p = os.path.join(root, f)\n"
        "            z.write(p, os.path.relpath(p, src))\n";
    const fs::path scriptFile = zipFile.parent_path() / "makezip.py";
    writeFile(scriptFile, script);
    const std::string command = "python3 '" + scriptFile.string() + "' '" + sourceDir.string() + "' '" + zipFile.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    fs::remove(scriptFile);
}

class ResourcesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previousDir = fs::current_path();
        directory().emplace("kvn-resources");
        g_resources.init("resources_tests");
        g_downloads.clear();
    }

    void TearDown() override
    {
        g_resources.setScriptDirectorySource(nullptr);
        g_resources.setPreDrawingTest(nullptr);
        g_appIdentity.reset();
        g_resources.terminate();
        g_downloads.clear();
        fs::current_path(m_previousDir);
        directory().reset();
    }

    // A real directory of this test, made when missing.
    std::string dir(std::string_view sub = {}) const
    {
        const fs::path path = sub.empty() ? root() : root() / sub;
        fs::create_directories(path);
        return path.string();
    }

    const fs::path& root() const { return directory()->path(); }

private:
    // Static: a death-test child ends inside the test, past TearDown, and
    // its exit still removes the directory.
    static std::optional<TempDir>& directory()
    {
        static std::optional<TempDir> s_dir;
        return s_dir;
    }

    fs::path m_previousDir;
};

// The archive layer's own search path, front first.
inline std::vector<std::string> mountedPaths()
{
    std::vector<std::string> paths;
    char** list = PHYSFS_getSearchPath();
    for (char** entry = list; *entry; ++entry)
        paths.emplace_back(*entry);
    PHYSFS_freeList(list);
    return paths;
}

// The message of the stdext::exception that `action` throws.
template<typename Action>
std::string thrownMessage(Action&& action)
{
    try {
        action();
    } catch (const stdext::exception& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

} // namespace resourcetest
