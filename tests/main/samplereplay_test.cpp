#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "clientprocess.h"
#include "clientwindow.h"
#include "common/privatedisplay.h"
#include "common/waitfor.h"
#include "samplework.h"
#include "sampleworldserver.h"

// The sample world's session recorded by the live run and replayed by a
// second run of the client in the same work directory, with no server:
// the replay enters the game and fills the map as the live session did,
// then ends, and the game's minimap goes with the game.

namespace {

// The pixels of the minimap's colours in its panel (110 x 136, 4 from the
// window's top right corner).
size_t minimapPixels(ClientWindow& window)
{
    const Rgb Panel{30, 36, 48};   // #1e2430
    const Rgb Minimap{32, 48, 72}; // #203048, where no block is
    if (!window.find())
        return 0;
    const std::vector<Rgb> corner = window.pixels(window.size()[0] - 4 - 110, 4, 110, 136);
    return countNear(corner, Panel, 3) + countNear(corner, Minimap, 3);
}

} // namespace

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
        // Recorded until the rat has walked: the replay lasts as long, with
        // the minimap shown.
        ClientWindow window;
        EXPECT_TRUE(waitFor([&] { return minimapPixels(window) > 0; })) << live.output();
        EXPECT_TRUE(live.waitForOutput("sample_world: the monster Rat stands at 105,97,7\n")) << live.output();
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

    // The replayed game's minimap (shown for as long as the rat walked)
    // goes with it: none of its colours stay.
    ClientWindow window;
    EXPECT_TRUE(waitFor([&] { return window.find() && minimapPixels(window) == 0; }, std::chrono::seconds(60)))
        << minimapPixels(window) << " minimap pixels";
    expectCleanEnd(replay);
}
