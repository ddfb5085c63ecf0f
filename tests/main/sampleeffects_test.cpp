#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "clientprocess.h"
#include "samplework.h"
#include "clientwindow.h"
#include "common/privatedisplay.h"
#include "common/waitfor.h"

// The sample work directory's effects as the real client shows them: the
// fountain, the QR code and the frame-rate graph read back from the X
// server (data/sample_effects/effects.kzui places them).

namespace {

const Rgb Black{0, 0, 0};
const Rgb White{255, 255, 255};
const Rgb FountainBackground{0x10, 0x18, 0x28};
const Rgb GraphLine{0x60, 0xd0, 0xff};

TEST(SampleEffects, ShowsSparksTheQrCodeAndTheFrameRateGraph)
{
    if (!usePrivateDisplay())
        GTEST_SKIP() << "needs an X display";
    SampleWork sample("korvalin-effects");
    ClientProcess client(sample.path(), {}, sample.environment());
    ASSERT_TRUE(client.waitForOutput("effects: sparks, a QR code and the frame-rate graph\n")) << client.output();
    ClientWindow window;
    ASSERT_TRUE(waitFor([&] { return window.find(); })) << client.output();

    // "korvalin" is a symbol of 21 modules; with its border of 1 the code
    // fills 115 × 115 at (460, 40), 5 pixels a module.
    const auto module = [&](int x, int y) { return window.pixel(460 + 5 * x + 2, 40 + 5 * y + 2); };
    // The quiet border first: the window is black before the first frame.
    ASSERT_TRUE(waitFor([&] { return near(module(0, 0), White, 8); })) << client.output();
    EXPECT_TRUE(near(module(1, 1), Black, 8));  // the finder's dark corner
    EXPECT_TRUE(near(module(2, 2), White, 8));  // the finder's light ring
    EXPECT_TRUE(near(module(4, 4), Black, 8));  // its dark centre
    EXPECT_TRUE(near(module(22, 22), White, 8));

    // Sparks rise from the bottom centre (350, 148) of the dark box at
    // (260, 40, 180, 120) and come and go; the box shows between them.
    const auto sparksShow = [&] {
        for (const Rgb& seen : window.pixels(340, 100, 20, 49))
            if (!near(seen, FountainBackground, 12))
                return true;
        return false;
    };
    EXPECT_TRUE(waitFor(sparksShow)) << client.output();
    EXPECT_TRUE(waitFor([&] { return near(window.pixel(262, 158), FountainBackground, 4); }));

    // The graph (40, 180, 535, 84) gets a value a second; from the second
    // one on its line crosses every column.
    const auto lineShows = [&] {
        for (const Rgb& seen : window.pixels(300, 178, 1, 88))
            if (near(seen, GraphLine, 70))
                return true;
        return false;
    };
    EXPECT_TRUE(waitFor(lineShows)) << client.output();
}

} // namespace
