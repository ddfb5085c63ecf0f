#pragma once

#include <csignal>
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "clientprocess.h"
#include "common/tempdir.h"

// A copy of the sample work directory in a temporary folder, so runs write
// nothing into the repository, and the client's environment for it: silent
// audio and a per-user directory in the same folder.
class SampleWork
{
public:
    explicit SampleWork(const std::string& prefix) : m_dir(prefix)
    {
        std::filesystem::copy(SampleData, path(), std::filesystem::copy_options::recursive);
        // A session a run of scripts/run recorded in the checkout is no
        // part of the sample.
        std::filesystem::remove_all(path() / "records");
    }

    const TempDir& dir() const { return m_dir; }
    std::filesystem::path path() const { return m_dir.path() / "data"; }
    std::map<std::string, std::string> environment() const
    {
        return {{"ALSOFT_DRIVERS", "null"}, {"XDG_DATA_HOME", m_dir.file("user")}};
    }

private:
    TempDir m_dir;
};

// Ends the client as a user would: it exits cleanly, having logged no error.
inline void expectCleanEnd(ClientProcess& client)
{
    client.signal(SIGTERM);
    EXPECT_EQ(client.wait(), 0) << client.output();
    EXPECT_EQ(client.output().find("ERROR"), std::string::npos) << client.output();
}
