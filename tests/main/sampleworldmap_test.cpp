#include <gtest/gtest.h>

#include "clientprocess.h"
#include "clientwindow.h"
#include "common/privatedisplay.h"
#include "common/waitfor.h"
#include "samplework.h"
#include "sampleworldserver.h"

// The sample world's map widget on the client's window: the module shows
// the map in a UIMap at (8, 8) whose map rect is 480 x 352 at (9, 9), 15 x 11
// tiles of 32 pixels round the player at (100, 100, 7).

namespace {

const Rgb Ground{40, 160, 60};
const Rgb Item{220, 30, 30};
const Rgb Black{0, 0, 0};

// The window pixel `inset` pixels into the tile (dx, dy) from the camera's.
std::array<int, 2> tilePoint(int dx, int dy, int inset = 12)
{
    return {233 + 32 * dx + inset, 169 + 32 * dy + inset};
}

} // namespace

TEST(SampleWorldMap, TheMapWidgetShowsTheFieldRoundThePlayer)
{
    if (!usePrivateDisplay())
        GTEST_SKIP() << "needs an X display";
    SampleWork sample("korvalin-worldmap");
    SampleWorldServer world(sample.path());
    ASSERT_FALSE(world.clientOptions().empty()) << world.process().output();

    ClientProcess client(sample.path(), world.clientOptions(), sample.environment());
    ASSERT_TRUE(client.waitForOutput("sample_world: the map widget shows 15 x 11 tiles around 100,100,7\n"))
        << client.output();
    ClientWindow window;
    ASSERT_TRUE(waitFor([&] { return window.find(); })) << client.output();

    // Grass with piles of red items at (97, 98) and (103, 103); the walls
    // round the field lie beyond the tiles shown; the player stands on the
    // camera's tile.
    const std::vector<std::array<int, 2>> points{tilePoint(-3, -2), tilePoint(3, 3), tilePoint(0, -3),
                                                 tilePoint(-4, 2),    {8, 200},           {489, 200},
                                                 {200, 8},            tilePoint(0, 0, 16)};
    std::vector<Rgb> seen;
    const bool shown = waitFor([&] {
        seen = window.pixelsAt(points);
        return seen.size() == points.size() && near(seen[2], Ground, 8);
    });
    ASSERT_TRUE(shown) << client.output();
    EXPECT_TRUE(near(seen[0], Item, 8)) << describe(seen[0]);
    EXPECT_TRUE(near(seen[1], Item, 8)) << describe(seen[1]);
    EXPECT_TRUE(near(seen[3], Ground, 8)) << describe(seen[3]);
    // The outline round the map rect.
    for (size_t i = 4; i < 7; ++i)
        EXPECT_TRUE(near(seen[i], Black, 8)) << i << ": " << describe(seen[i]);
    EXPECT_FALSE(near(seen[7], Ground, 8)) << "the player: " << describe(seen[7]);
    expectCleanEnd(client);
    EXPECT_EQ(world.process().wait(), 0) << world.process().output();
}
