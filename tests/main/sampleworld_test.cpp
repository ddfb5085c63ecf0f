#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "clientprocess.h"
#include "common/privatedisplay.h"
#include "samplework.h"

// The sample world as scripts/run-world runs it: kvn-game-server plays
// data/sample_world/world.txt, and the client on the sample work directory
// logs in with the port and key the server printed, enters the game and is
// shown the walled field of the synthetic set.

TEST(SampleWorld, TheClientLogsInEntersTheGameAndFindsTheMapFilled)
{
    if (!usePrivateDisplay())
        GTEST_SKIP() << "needs an X display";
    SampleWork sample("korvalin-world");
    const std::filesystem::path script = sample.path() / "sample_world" / "world.txt";
    ClientProcess server(sample.path(), {"0", script.string(), "--once"}, {}, {}, KVN_GAME_SERVER_BINARY);
    ASSERT_TRUE(server.waitForOutput("rsa-exponent ")) << server.output();
    std::smatch found;
    std::string printed;
    const std::regex header("port (\\d+)\nrsa-modulus (\\d+)\nrsa-exponent (\\d+)\n");
    for (int tries = 0; tries < 50 && !std::regex_search(printed = server.output(), found, header); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_FALSE(found.empty()) << printed;

    ClientProcess client(sample.path(),
                         {"--world-port=" + found[1].str(), "--world-rsa-modulus=" + found[2].str(),
                          "--world-rsa-exponent=" + found[3].str()},
                         sample.environment());
    EXPECT_TRUE(client.waitForOutput("sample_world: in the game as Bob\n")) << client.output();
    // 252 grounds, 60 walls around them, two piles and the player.
    EXPECT_TRUE(client.waitForOutput("sample_world: the map holds 252 tiles with 315 things around 100,100,7\n"))
        << client.output();
    expectCleanEnd(client);
    // The server prints the session once the client has closed it: the
    // client's fight modes, then the script's end.
    EXPECT_EQ(server.wait(), 0) << server.output();
    EXPECT_NE(server.output().find("\n> "), std::string::npos) << server.output();
    EXPECT_NE(server.output().find("\ncompleted\n"), std::string::npos) << server.output();
}

TEST(SampleWorld, WithoutAWorldNamedTheModuleSaysSoAndStaysOffline)
{
    if (!usePrivateDisplay())
        GTEST_SKIP() << "needs an X display";
    SampleWork sample("korvalin-noworld");
    ClientProcess client(sample.path(), {}, sample.environment());
    EXPECT_TRUE(client.waitForOutput("sample_world: no world named (scripts/run-world starts one)\n")) << client.output();
    expectCleanEnd(client);
}
