#pragma once

// Shared scaffolding of the resource tests: a fresh archive layer and a
// private temporary directory per test, files and zip packages made on the spot.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include <physfs.h>

#include "resources/downloadcache.h"
#include "stdext/exception.h"
#include "resources/resourcemanager.h"

namespace resourcetest {

namespace fs = std::filesystem;

inline void writeFile(const fs::path& file, std::string_view data)
{
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    ASSERT_TRUE(out.good()) << file;
}

inline std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::temp_directory_path() / fmt::format("kvn-resources-{}-{}-{}", getpid(), info->test_suite_name(), info->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        g_resources.init("resources_tests");
        g_downloads.clear();
    }

    void TearDown() override
    {
        g_resources.setScriptDirectorySource(nullptr);
        g_resources.setPreDrawingTest(nullptr);
        g_resources.setApplicationNameSources(nullptr, nullptr);
        g_resources.terminate();
        g_downloads.clear();
        fs::current_path(m_previousDir);
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    // A real directory of this test, made when missing.
    std::string dir(std::string_view sub = {}) const
    {
        const fs::path path = sub.empty() ? m_dir : m_dir / sub;
        fs::create_directories(path);
        return path.string();
    }

    const fs::path& root() const { return m_dir; }

private:
    fs::path m_dir;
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
