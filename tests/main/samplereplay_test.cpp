#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "clientprocess.h"
#include "common/privatedisplay.h"
#include "samplework.h"
#include "sampleworldserver.h"

// The sample world's session recorded by the live run and replayed by a
// second run of the client in the same work directory, with no server:
// the replay enters the game and fills the map as the live session did,
// then ends.

TEST(SampleReplay, ASecondRunReplaysTheRecordedSessionToTheSameMap)
{
    if (!usePrivateDisplay())
        GTEST_SKIP() << "needs an X display";
    SampleWork sample("korvalin-replay");
    const std::filesystem::path record = sample.path() / "records" / "sample_world.record";

    // Nothing recorded yet; a port without the key names no world either,
    // so that run looks for the record too.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--world-replay"}, std::vector<std::string>{"--world-replay", "--world-port=1"}}) {
        ClientProcess before(sample.path(), options, sample.environment());
        EXPECT_TRUE(before.waitForOutput("sample_world: no session to replay (")) << before.output();
        EXPECT_EQ(before.output().find("replaying"), std::string::npos) << before.output();
        before.signal(SIGTERM);
        EXPECT_EQ(before.wait(), 0) << before.output();
    }

    {
        SampleWorldServer world(sample.path());
        ASSERT_FALSE(world.clientOptions().empty()) << world.process().output();
        ClientProcess live(sample.path(), world.clientOptions(), sample.environment());
        EXPECT_TRUE(live.waitForOutput("sample_world: the map holds 252 tiles with 318 things around 100,100,7\n"))
            << live.output();
        expectCleanEnd(live);
        EXPECT_EQ(world.process().wait(), 0) << world.process().output();
    }
    std::ifstream lines(record);
    ASSERT_TRUE(lines) << record;
    std::string line;
    int received = 0;
    while (std::getline(lines, line))
        received += line.starts_with("< ");
    EXPECT_GT(received, 0);

    ClientProcess replay(sample.path(), {"--world-replay"}, sample.environment());
    EXPECT_TRUE(replay.waitForOutput("sample_world: replaying the recorded session as Player\n")) << replay.output();
    EXPECT_TRUE(replay.waitForOutput("sample_world: the replayed map holds 252 tiles with 318 things around 100,100,7\n"))
        << replay.output();
    EXPECT_TRUE(replay.waitForOutput("sample_world: the replay has ended\n")) << replay.output();
    EXPECT_EQ(replay.output().find("in the game as Bob"), std::string::npos) << replay.output();
    expectCleanEnd(replay);
}
