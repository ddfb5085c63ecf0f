#include <gtest/gtest.h>

#include <string>

#include "clientprocess.h"
#include "common/gametestserver.h"
#include "common/privatedisplay.h"
#include "samplework.h"
#include "sampleworldserver.h"

// The sample world as scripts/run-world runs it: kvn-game-server plays
// data/sample_world/world.txt, and the client on the sample work directory
// logs in with the port and key the server printed, enters the game and is
// shown the walled field of the synthetic set, where a monster walks.

TEST(SampleWorld, TheClientLogsInEntersTheGameAndFindsTheMapFilled)
{
    if (!usePrivateDisplay())
        GTEST_SKIP() << "needs an X display";
    SampleWork sample("korvalin-world");
    SampleWorldServer world(sample.path());
    ClientProcess& server = world.process();
    ASSERT_FALSE(world.clientOptions().empty()) << server.output();

    ClientProcess client(sample.path(), world.clientOptions(), sample.environment());
    EXPECT_TRUE(client.waitForOutput("sample_world: in the game as Bob\n")) << client.output();
    // 252 grounds, 60 walls around them, two piles, a lamp, the player, the
    // monster and the NPC.
    EXPECT_TRUE(client.waitForOutput("sample_world: the map holds 252 tiles with 318 things around 100,100,7\n"))
        << client.output();
    // The script walks the monster to its last tile before the hits.
    EXPECT_TRUE(client.waitForOutput("sample_world: the monster Rat stands at 105,97,7\n")) << client.output();
    expectCleanEnd(client);
    // The server prints the session once the client has closed it: the
    // client's fight modes, then that the script stopped there, with words
    // of the NPC still to say.
    EXPECT_EQ(server.wait(), 0) << server.output();
    EXPECT_NE(server.output().find("\n> "), std::string::npos) << server.output();
    EXPECT_NE(server.output().find("\nstopped\n"), std::string::npos) << server.output();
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

TEST(SampleWorld, AWorldThatCannotBeReachedIsReportedWithTheReason)
{
    if (!usePrivateDisplay())
        GTEST_SKIP() << "needs an X display";
    // A port nothing listens on any more.
    uint16_t closedPort = 0;
    {
        GameTestServer gone({}, [](GameTestConnection&) {});
        closedPort = gone.port();
    }
    SampleWork sample("korvalin-noreach");
    ClientProcess client(sample.path(),
                         {"--world-port=" + std::to_string(closedPort), "--world-rsa-modulus=3233", "--world-rsa-exponent=17"},
                         sample.environment());
    EXPECT_TRUE(client.waitForOutput("sample_world: the connection to the world failed: Connection refused\n"))
        << client.output();
    expectCleanEnd(client);
}
