#include <gtest/gtest.h>

#include "clientprocess.h"
#include "clientwindow.h"
#include "common/privatedisplay.h"
#include "common/waitfor.h"
#include "samplework.h"
#include "samplemappixels.h"
#include "sampleworldsession.h"

// The sample world's map widget on the client's window: the module shows
// the map in a UIMap at (8, 8) whose map rect is 480 x 352 at (9, 9), 15 x 11
// tiles of 32 pixels round the player at (100, 100, 7). It is dusk there:
// the world light at 40 darkens the map, the player's own light of
// intensity 4 brightens the tiles round him.

namespace {

const Rgb Black{0, 0, 0};

int brightness(const Rgb& c)
{
    return c[0] + c[1] + c[2];
}

} // namespace

TEST(SampleWorldMap, TheMapWidgetShowsTheFieldRoundThePlayer)
{
    if (!usePrivateDisplay())
        GTEST_SKIP() << "needs an X display";
    SampleWorldSession session("korvalin-worldmap");
    ASSERT_TRUE(session.showsTheMap());
    ClientProcess& client = session.client();
    ClientWindow& window = session.window();

    // Grass with piles of red items at (97, 98) and (103, 103); the walls
    // round the field lie beyond the tiles shown; the player stands on the
    // camera's tile.
    const std::vector<std::array<int, 2>> points{tilePoint(-3, -2), tilePoint(3, 3), tilePoint(0, -3),
                                                 tilePoint(-4, 2),    {8, 200},           {489, 200},
                                                 {200, 8},            tilePoint(0, 0, 16)};
    std::vector<Rgb> seen;
    const bool shown = waitFor([&] {
        seen = window.pixelsAt(points);
        // A frame under load may show the ground before the creatures.
        return seen.size() == points.size() && isGrass(seen[2]) && !isGrass(seen[7]);
    });
    ASSERT_TRUE(shown) << client.output();
    EXPECT_TRUE(isItem(seen[0])) << describe(seen[0]);
    EXPECT_TRUE(isItem(seen[1])) << describe(seen[1]);
    EXPECT_TRUE(isGrass(seen[3])) << describe(seen[3]);
    // The outline round the map rect.
    for (size_t i = 4; i < 7; ++i)
        EXPECT_TRUE(near(seen[i], Black, 8)) << i << ": " << describe(seen[i]);
    EXPECT_FALSE(isGrass(seen[7])) << "the player: " << describe(seen[7]);

    // Grass far from the player (near the map's west and south-east
    // edges), two tiles off and next to him; the grass is (40, 160, 60) in
    // daylight, 260 together.
    const std::vector<std::array<int, 2>> grass{tilePoint(-6, 0), tilePoint(6, 4), tilePoint(0, 2), tilePoint(1, 0)};
    const auto lit = [&] {
        seen = window.pixelsAt(grass);
        return seen.size() == grass.size() && brightness(seen[3]) > brightness(seen[0]) + 40;
    };
    ASSERT_TRUE(waitFor(lit)) << (seen.size() == grass.size() ? describe(seen[0]) + " " + describe(seen[3]) : "")
                              << client.output();
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_TRUE(isGrass(seen[i])) << i << ": " << describe(seen[i]);
        EXPECT_LT(brightness(seen[i]), 220) << i << ": darker than daylight " << describe(seen[i]);
    }
    for (size_t far : {0, 1})
        EXPECT_LT(brightness(seen[far]), 110) << far << ": dark far off " << describe(seen[far]);
    EXPECT_GT(brightness(seen[2]), brightness(seen[0]) + 15) << "the light fades: " << describe(seen[2]);
    EXPECT_GT(brightness(seen[3]), brightness(seen[2]) + 15) << "brightest next to him: " << describe(seen[3]);
    expectCleanEnd(client);
    EXPECT_EQ(session.server().wait(), 0) << session.server().output();
}
