#include <gtest/gtest.h>

#include "clientprocess.h"
#include "clientwindow.h"
#include "common/privatedisplay.h"
#include "common/waitfor.h"
#include "samplework.h"
#include "samplemappixels.h"
#include "sampleworldsession.h"
#include "xdotool.h"

// Walking in the sample world with the keys: the map widget (15 x 11 tiles
// of 32 pixels, the camera's tile at (233, 169)) follows the player, so a
// confirmed step shifts the field a tile under him; a step into the wall
// round the field is refused by kvn-game-server, which prints each step.

TEST(SampleWalk, AnArrowKeyStepsTheFieldATileAndTheWallRefusesTheStep)
{
    if (!usePrivateDisplay())
        GTEST_SKIP() << "needs an X display";
    SampleWorldSession session("korvalin-walk");
    ASSERT_TRUE(session.showsThePlayer());
    ClientProcess& server = session.server();
    ClientProcess& client = session.client();
    ClientWindow& window = session.window();
    const std::string& id = session.windowId();
    std::string seen;
    // The player may step once a step's time has passed since he came; by
    // the monster's last step it has.
    ASSERT_TRUE(client.waitForOutput("sample_world: the monster Rat stands at 105,97,7\n")) << client.output();

    // One step east: the field moves a tile west under the player.
    xdotool({"key", "--window", id, "Right"});
    ASSERT_TRUE(waitFor([&] { return showsPlayerAt(window, 101, seen); })) << seen << client.output();

    // Held up, the key walks him north to the wall, which stops him.
    xdotool({"keydown", "--window", id, "Up"});
    EXPECT_TRUE(client.waitForOutput("sample_world: the server refused the step\n")) << client.output();
    xdotool({"keyup", "--window", id, "Up"});
    // The wall above him and a tile right of that, grass below him.
    std::vector<Rgb> wall;
    EXPECT_TRUE(waitFor([&] {
        wall = window.pixelsAt({tilePoint(0, -1), tilePoint(1, -1), tilePoint(0, 1)});
        return wall.size() == 3 && !isGrass(wall[0]) && !isGrass(wall[1]) && isGrass(wall[2]);
    })) << (wall.size() == 3 ? describe(wall[0]) + " " + describe(wall[1]) + " " + describe(wall[2]) : "");

    // The keypad's 3 (Num Lock off) steps south-east, off the wall.
    xdotool({"keydown", "--window", id, "KP_Next"});
    EXPECT_TRUE(waitFor([&] { return isGrass(window.pixelsAt({tilePoint(0, -1)}).at(0)); })) << client.output();
    xdotool({"keyup", "--window", id, "KP_Next"});

    expectCleanEnd(client);
    EXPECT_EQ(server.wait(), 0) << server.output();
    const std::string printed = server.output();
    for (const char* step : {"\nstep east to 101,100,7\n", "\nstep north to 101,99,7\n", "\nstep north to 101,95,7\n",
                             "\nstep north refused at 101,95,7\n", "\nstep south-east to 102,96,7\n", "\nstopped\n"})
        EXPECT_NE(printed.find(step), std::string::npos) << step << printed;
}
