#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "clientprocess.h"
#include "clientwindow.h"
#include "common/privatedisplay.h"
#include "common/tempdir.h"
#include "common/waitfor.h"

// The sample work directory's HTML page as the real client shows it: the
// card of data/modules/sample_page/page.html, styled by its linked sheet,
// in its holder at (345, 286, 100, 54), with the blue swatch a fragment the
// module appends.

namespace {

const Rgb Card{0x28, 0x30, 0x40};
const Rgb Title{0xf0, 0xf0, 0xf0};
const Rgb Red{0xe0, 0x40, 0x40};
const Rgb Green{0x40, 0xc0, 0x60};
const Rgb Blue{0x40, 0x70, 0xe0};

TEST(SamplePage, ShowsTheCardOfItsHtmlPageWithTitleAndSwatches)
{
    if (!usePrivateDisplay())
        GTEST_SKIP() << "needs an X display";
    TempDir dir("korvalin-page");
    const auto work = dir.path() / "data";
    std::filesystem::copy(SampleData, work, std::filesystem::copy_options::recursive);
    ClientProcess client(work, {}, {{"ALSOFT_DRIVERS", "null"}, {"XDG_DATA_HOME", dir.file("user")}});
    ASSERT_TRUE(client.waitForOutput("page: a card of HTML with a title and three swatches\n")) << client.output();
    ClientWindow window;
    ASSERT_TRUE(waitFor([&] { return window.find(); })) << client.output();

    // Swatches 24 by 20 at y 314, 6 pixels apart from x 351: each solid.
    struct Swatch
    {
        int x;
        Rgb colour;
    };
    for (const Swatch& swatch : {Swatch{351, Red}, Swatch{381, Green}, Swatch{411, Blue}}) {
        EXPECT_TRUE(waitFor([&] { return countNear(window.pixels(swatch.x + 2, 316, 20, 16), swatch.colour) == 320; }))
            << "swatch at " << swatch.x << "\n" << client.output();
    }
    // The card's own colour between and around them.
    EXPECT_EQ(countNear(window.pixels(376, 316, 4, 16), Card, 4), 64u);
    EXPECT_EQ(countNear(window.pixels(346, 336, 98, 3), Card, 4), 294u);
    EXPECT_EQ(countNear(window.pixels(437, 316, 7, 16), Card, 4), 112u);
    // The title's light glyphs in the row above, none below the swatches.
    EXPECT_GT(countNear(window.pixels(351, 290, 90, 18), Title, 40), 30u);
    EXPECT_EQ(countNear(window.pixels(345, 334, 100, 6), Title, 40), 0u);

    client.signal(SIGTERM);
    ASSERT_EQ(client.wait(), 0) << client.output();
    EXPECT_EQ(client.output().find("ERROR"), std::string::npos) << client.output();
}

} // namespace
