#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "clientprocess.h"
#include "samplework.h"
#include "clientwindow.h"
#include "common/privatedisplay.h"
#include "common/waitfor.h"

// The sample work directory's HTML page as the real client shows it, from
// data/modules/sample_page/page.html and its linked sheet, in its holder at
// (345, 286): the card of a title and three swatches, the blue one a
// fragment the module appends, and under the card's right end a panel whose
// boxes the flex, table and absolute layouts place, and under that a panel
// of a row that wraps and a row that shrinks its items.

namespace {

const Rgb Card{0x28, 0x30, 0x40};
const Rgb Title{0xf0, 0xf0, 0xf0};
const Rgb Red{0xe0, 0x40, 0x40};
const Rgb Green{0x40, 0xc0, 0x60};
const Rgb Blue{0x40, 0x70, 0xe0};
const Rgb Orange{0xe0, 0x90, 0x30};
const Rgb Yellow{0xe0, 0xd0, 0x40};
const Rgb Violet{0xa0, 0x60, 0xe0};
const Rgb Teal{0x30, 0xa0, 0xa0};
const Rgb Sand{0xc0, 0xa0, 0x70};
const Rgb Pink{0xe0, 0x60, 0xa0};
const Rgb Dot{0xf0, 0xf0, 0xf0};

struct Box
{
    const char* name;
    int x, y, width, height;
    Rgb colour;
    // Pixels of its inside that a box it holds covers.
    int covered = 0;
};

// The panel's boxes, worked out from the rules of page.css. The panel
// follows the card (345, 286, 100 x 54) in the flow, 47 to the right and 4
// down: (392, 344), 56 x 72.
const Box PanelBoxes[] = {
    // The row at (396, 348), 48 x 12: 10 + 3 + grow + 3 + 10, the items
    // centred across it.
    {"orange item", 396, 348, 10, 12, Orange},
    {"growing item", 409, 351, 22, 6, Yellow},
    {"violet item", 434, 348, 10, 12, Violet},
    // The table at (396, 364), 48 wide: a fixed first column of 12, the
    // other two share 36; rows of 8.
    {"cell 1,1", 396, 364, 12, 8, Teal},
    {"cell 1,2", 408, 364, 18, 8, Sand},
    {"cell 1,3", 426, 364, 18, 8, Teal},
    {"cell 2,1", 396, 372, 12, 8, Sand},
    {"cell 2,2", 408, 372, 18, 8, Teal},
    {"cell 2,3", 426, 372, 18, 8, Sand},
    // The badge 4, 40 into the panel; its dot 30, 9 into the badge.
    {"badge", 396, 384, 48, 28, Pink, 10 * 10},
    {"dot", 426, 393, 10, 10, Dot},
};

// The last panel follows the first 4 down: (392, 420), 56 x 38.
const Box LowerBoxes[] = {
    // Tiles of 20 x 8, 4 apart, at (396, 424) in a row 48 wide: two fit on
    // a line, the third wraps 2 below it.
    {"first tile", 396, 424, 20, 8, Orange},
    {"second tile", 420, 424, 20, 8, Teal},
    {"wrapped tile", 396, 434, 20, 8, Violet},
    // Two items of 30 in a row of 48 at (396, 446): each shrinks by 6.
    {"first shrunk item", 396, 446, 24, 8, Yellow},
    {"second shrunk item", 420, 446, 24, 8, Sand},
};

// Solid but for its outermost pixels (and for what it holds), and the
// second pixel outside the middle of each edge another colour: an edge 2
// pixels off fails.
void expectBox(ClientWindow& window, const Box& box)
{
    const int insideWidth = box.width - 2;
    const int insideHeight = box.height - 2;
    EXPECT_EQ(countNear(window.pixels(box.x + 1, box.y + 1, insideWidth, insideHeight), box.colour),
              static_cast<size_t>(insideWidth * insideHeight - box.covered))
        << box.name;
    const int middleX = box.x + box.width / 2;
    const int middleY = box.y + box.height / 2;
    struct Probe
    {
        const char* edge;
        int x, y;
    };
    for (const Probe& probe : {Probe{"left", box.x - 2, middleY}, Probe{"right", box.x + box.width + 1, middleY},
                               Probe{"top", middleX, box.y - 2}, Probe{"bottom", middleX, box.y + box.height + 1}})
        EXPECT_FALSE(near(window.pixel(probe.x, probe.y), box.colour, 12)) << box.name << " past its " << probe.edge;
}

TEST(SamplePage, ShowsItsCardAndPanelAsTheSheetLaysThemOut)
{
    if (!usePrivateDisplay())
        GTEST_SKIP() << "needs an X display";
    SampleWork sample("korvalin-page");
    ClientProcess client(sample.path(), {}, sample.environment());
    ASSERT_TRUE(client.waitForOutput(
        "page: a panel of flex, table and absolute boxes and a card of HTML with a title and three swatches\n")) << client.output();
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

    // The dot, the panel's deepest box, says the panel is drawn.
    const Box& dot = PanelBoxes[std::size(PanelBoxes) - 1];
    EXPECT_TRUE(waitFor([&] { return near(window.pixel(dot.x + dot.width / 2, dot.y + dot.height / 2), Dot, 12); }))
        << client.output();
    for (const Box& box : PanelBoxes)
        expectBox(window, box);
    for (const Box& box : LowerBoxes)
        expectBox(window, box);
    // The panel's own colour along its edges, and the window's between it
    // and the sample window and the edit fields.
    EXPECT_EQ(countNear(window.pixels(393, 345, 3, 70), Card, 4), 210u);
    EXPECT_EQ(countNear(window.pixels(445, 345, 3, 70), Card, 4), 210u);
    EXPECT_EQ(countNear(window.pixels(393, 413, 54, 3), Card, 4), 162u);
    EXPECT_EQ(countNear(window.pixels(390, 344, 2, 72), Card, 4), 0u);
    EXPECT_EQ(countNear(window.pixels(448, 344, 2, 72), Card, 4), 0u);
    EXPECT_EQ(countNear(window.pixels(392, 341, 56, 3), Card, 4), 0u);

    expectCleanEnd(client);
}

} // namespace
