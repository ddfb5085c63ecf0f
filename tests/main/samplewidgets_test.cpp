#include <gtest/gtest.h>

#include "clientprocess.h"
#include "clientwindow.h"
#include "common/privatedisplay.h"
#include "common/waitfor.h"
#include "samplework.h"

// The sample work directory's game widgets as the real client shows them
// (data/sample_widgets/ over the synthetic assets the build writes), read
// back from the X server at 600 × 480: the block hangs 25 pixels from the
// right edge, 180 from the top.

namespace {

const Rgb ItemRed{220, 30, 30};
const Rgb GroundGreen{40, 160, 60};

TEST(SampleWidgets, ShowItemsASpriteAnOutfitAnEffectAndAMissile)
{
    if (!usePrivateDisplay())
        GTEST_SKIP() << "needs an X display";
    SampleWork sample("korvalin-widgets");
    ClientProcess client(sample.path(), {}, sample.environment());
    ASSERT_TRUE(client.waitForOutput("sample_widgets: items counting 1, 100, 1005, 12345, an outfit to turn, a "
                                     "cooldown, an effect, a missile and a sprite\n"))
        << client.output();
    ClientWindow window;
    ASSERT_TRUE(waitFor([&] { return window.find(); })) << client.output();

    // The first item's slot at (379, 184) and the sprite's at (535, 184).
    EXPECT_TRUE(waitFor([&] { return near(window.pixel(390, 195), ItemRed, 40); })) << describe(window.pixel(390, 195));
    EXPECT_TRUE(near(window.pixel(550, 195), GroundGreen, 50)) << describe(window.pixel(550, 195));
    // The effect at (496, 224) shows its first phases' yellow to orange;
    // the missile at (535, 224) its white.
    const Rgb effect = window.pixel(510, 240);
    EXPECT_GT(effect[0], 180) << describe(effect);
    EXPECT_GT(effect[1], 90) << describe(effect);
    EXPECT_LT(effect[2], 80) << describe(effect);
    EXPECT_TRUE(near(window.pixel(550, 240), Rgb{240, 240, 240}, 30)) << describe(window.pixel(550, 240));
    expectCleanEnd(client);
}

} // namespace
