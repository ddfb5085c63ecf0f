#pragma once

// Shared scaffolding of the markup and configuration tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include <stdlib.h>

#include "kzml/kzml.h"
#include "resources/resourcemanager.h"

namespace kzmltest {

inline KZMLDocumentPtr parseText(const std::string& text, const std::string& source = "/test.kzml")
{
    std::istringstream in(text);
    return KZMLDocument::parse(in, source);
}

// The message of the KZMLException that `action` throws.
template<typename Action>
std::string kzmlError(Action&& action)
{
    try {
        action();
    } catch (const KZMLException& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

// Everything the logger writes while it lives (the logger writes to stdout).
class LogCapture
{
public:
    LogCapture() { ::testing::internal::CaptureStdout(); }
    ~LogCapture()
    {
        if (!m_taken)
            ::testing::internal::GetCapturedStdout();
    }
    std::string take()
    {
        m_taken = true;
        return ::testing::internal::GetCapturedStdout();
    }

private:
    bool m_taken = false;
};

// A real directory mounted as the root of the virtual file system and used
// as its write directory.
class VirtualFiles
{
public:
    VirtualFiles()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kvn-kzml-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            m_dir = pattern;
        g_resources.init("kzml_tests");
        g_resources.setWriteDir(m_dir.string());
    }
    ~VirtualFiles()
    {
        g_resources.terminate();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    VirtualFiles(const VirtualFiles&) = delete;
    VirtualFiles& operator=(const VirtualFiles&) = delete;

    void write(const std::string& name, std::string_view data) const
    {
        std::ofstream out(m_dir / name, std::ios::binary | std::ios::trunc);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
    }
    std::string read(const std::string& name) const
    {
        std::ifstream in(m_dir / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(m_dir / name); }

private:
    std::filesystem::path m_dir;
};

} // namespace kzmltest
