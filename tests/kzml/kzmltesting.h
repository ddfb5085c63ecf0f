#pragma once

// Shared scaffolding of the markup and configuration tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>

#include "common/files.h"
#include "common/logcapture.h"
#include "common/tempdir.h"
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

// A real directory mounted as the root of the virtual file system and used
// as its write directory.
class VirtualFiles
{
public:
    VirtualFiles()
    {
        g_resources.init("kzml_tests");
        g_resources.setWriteDir(m_dir.path().string());
    }
    ~VirtualFiles() { g_resources.terminate(); }
    VirtualFiles(const VirtualFiles&) = delete;
    VirtualFiles& operator=(const VirtualFiles&) = delete;

    void write(const std::string& name, std::string_view data) const { writeFile(m_dir.path() / name, data); }
    std::string read(const std::string& name) const { return readFile(m_dir.path() / name); }
    bool exists(const std::string& name) const { return std::filesystem::exists(m_dir.path() / name); }

private:
    TempDir m_dir{"kvn-kzml"};
};

} // namespace kzmltest
