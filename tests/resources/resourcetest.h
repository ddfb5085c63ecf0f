#pragma once

// Shared scaffolding of the resource tests: a fresh archive layer and a
// private temporary directory per test, files and zip packages made on the spot.

#include <gtest/gtest.h>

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
#include "resources/zipwriter.h"
#include "stdext/exception.h"

namespace resourcetest {

namespace fs = std::filesystem;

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
