#include <gtest/gtest.h>

#include <array>
#include <string>

#include "clientprocess.h"
#include "clientwindow.h"
#include "common/privatedisplay.h"
#include "common/waitfor.h"
#include "samplework.h"
#include "samplemappixels.h"
#include "sampleworldsession.h"
#include "xdotool.h"

// Walking in the sample world by clicking the map: a left click on the
// grass makes the player walk there by himself (the client finds the path,
// kvn-game-server walks it a step at a time and prints each step); a click
// on the wall round the field, or past it where there is no tile, finds no
// way and walks nowhere.

namespace {

void clickTile(const std::string& window, int dx, int dy)
{
    const std::array<int, 2> point = tilePoint(dx, dy, 16);
    xdotool({"mousemove", "--window", window, "--sync", std::to_string(point[0]), std::to_string(point[1]), "click",
             "1"});
}

} // namespace

TEST(SampleClickWalk, AClickOnTheGrassWalksThePathAndOneOnTheWallOrPastItWalksNowhere)
{
    if (!usePrivateDisplay())
        GTEST_SKIP() << "needs an X display";
    SampleWorldSession session("korvalin-clickwalk");
    ASSERT_TRUE(session.showsThePlayer());
    ClientProcess& client = session.client();
    ClientWindow& window = session.window();
    std::string seen;

    // Three tiles east of the player: the field moves three tiles west
    // under him as the server walks him there.
    clickTile(session.windowId(), 3, 0);
    ASSERT_TRUE(waitFor([&] { return showsPlayerAt(window, 103, seen); })) << seen << client.output();

    // From (103, 100) the wall is six tiles east, the void past it seven.
    const struct
    {
        int dx;
        const char* logged;
    } Unreachable[] = {
        {6, "sample_world: there is no way to 109,100,7 (path search result 4)\n"},
        {7, "sample_world: there is no way to 110,100,7 (path search result 4)\n"},
    };
    for (const auto& target : Unreachable) {
        clickTile(session.windowId(), target.dx, 0);
        EXPECT_TRUE(client.waitForOutput(target.logged)) << target.dx << client.output();
    }
    // Still on (103, 100).
    EXPECT_TRUE(showsPlayerAt(window, 103, seen)) << seen;

    expectCleanEnd(client);
    EXPECT_EQ(session.server().wait(), 0) << session.server().output();
    const std::string printed = session.server().output();
    EXPECT_NE(printed.find("\nstep path of 3 steps\nstep east to 101,100,7\nstep east to 102,100,7\n"
                           "step east to 103,100,7\nstopped\n"),
              std::string::npos)
        << printed;
    // The clicks on the wall and past it sent no path.
    EXPECT_EQ(printed.find("step path of"), printed.rfind("step path of")) << printed;
}
