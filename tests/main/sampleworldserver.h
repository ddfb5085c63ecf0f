#pragma once

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "clientprocess.h"

// kvn-game-server playing the sample's data/sample_world/world.txt once, as
// scripts/run-world starts it, and the start options that name it to the
// client: its port and RSA key as the server printed them. Unless `once`,
// it plays the script again to each client that connects, as
// scripts/run-world's server does.
class SampleWorldServer
{
public:
    explicit SampleWorldServer(const std::filesystem::path& work, bool once = true)
        : m_process(work, arguments(work, once), {}, {}, KVN_GAME_SERVER_BINARY)
    {
        if (!m_process.waitForOutput("rsa-exponent "))
            return;
        const std::regex header("port (\\d+)\nrsa-modulus (\\d+)\nrsa-exponent (\\d+)\n");
        std::smatch found;
        std::string printed;
        for (int tries = 0; tries < 50 && !std::regex_search(printed = m_process.output(), found, header); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!found.empty())
            m_options = {"--world-port=" + found[1].str(), "--world-rsa-modulus=" + found[2].str(),
                         "--world-rsa-exponent=" + found[3].str()};
    }

    // Empty when the server did not start.
    const std::vector<std::string>& clientOptions() const { return m_options; }
    ClientProcess& process() { return m_process; }

private:
    static std::vector<std::string> arguments(const std::filesystem::path& work, bool once)
    {
        std::vector<std::string> args{"0", (work / "sample_world" / "world.txt").string()};
        if (once)
            args.push_back("--once");
        return args;
    }

    ClientProcess m_process;
    std::vector<std::string> m_options;
};
