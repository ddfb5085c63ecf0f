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
// (201, 286), 250 wide: at its top right the card of a title and three
// swatches, the blue one a fragment the module appends, left of the card a
// panel whose boxes the flex, table and absolute layouts place, and under
// the card's right end a panel of a row that wraps and a row that shrinks
// its items.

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

// The panel's boxes, worked out from the rules of page.css. The card
// floats right, 6 from the holder's right edge: (345, 286), 100 x 54. The
// panel floats left, 6 from its left edge and 16 down: (207, 302), 134 x 40.
const Box PanelBoxes[] = {
    // The row at (211, 306), 60 x 12: 10 + 3 + grow + 3 + 10, the items
    // centred across it.
    {"orange item", 211, 306, 10, 12, Orange},
    {"growing item", 224, 309, 34, 6, Yellow},
    {"violet item", 261, 306, 10, 12, Violet},
    // The table at (211, 322), 60 wide: a fixed first column of 12, the
    // other two share 48; rows of 8.
    {"cell 1,1", 211, 322, 12, 8, Teal},
    {"cell 1,2", 223, 322, 24, 8, Sand},
    {"cell 1,3", 247, 322, 24, 8, Teal},
    {"cell 2,1", 211, 330, 12, 8, Sand},
    {"cell 2,2", 223, 330, 24, 8, Teal},
    {"cell 2,3", 247, 330, 24, 8, Sand},
    // The badge 68, 4 into the panel; its dot 40, 11 into the badge.
    {"badge", 275, 306, 62, 32, Pink, 12 * 10},
    {"dot", 315, 317, 12, 10, Dot},
};

// The last panel clears both floats, 4 below the panel, and hangs beside
// the panel from 51 past its right edge to 3 short of the holder's:
// (392, 346), 56 x 38.
const Box LowerBoxes[] = {
    // Tiles of 20 x 8, 4 apart, at (396, 350) in a row 48 wide: two fit on
    // a line, the third wraps 2 below it.
    {"first tile", 396, 350, 20, 8, Orange},
    {"second tile", 420, 350, 20, 8, Teal},
    {"wrapped tile", 396, 360, 20, 8, Violet},
    // Two items of 30 in a row of 48 at (396, 372): each shrinks by 6.
    {"first shrunk item", 396, 372, 24, 8, Yellow},
    {"second shrunk item", 420, 372, 24, 8, Sand},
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
    // The panel's own colour along its edges, and none around it: under the
    // label, above the sample window, left of it and between it and the card.
    EXPECT_EQ(countNear(window.pixels(208, 303, 3, 38), Card, 4), 114u);
    EXPECT_EQ(countNear(window.pixels(337, 303, 3, 38), Card, 4), 114u);
    EXPECT_EQ(countNear(window.pixels(208, 338, 132, 3), Card, 4), 396u);
    EXPECT_EQ(countNear(window.pixels(207, 299, 134, 3), Card, 4), 0u);
    EXPECT_EQ(countNear(window.pixels(207, 342, 134, 2), Card, 4), 0u);
    EXPECT_EQ(countNear(window.pixels(204, 302, 3, 40), Card, 4), 0u);
    EXPECT_EQ(countNear(window.pixels(341, 302, 4, 40), Card, 4), 0u);
    // The last panel's edges, and the window's between it and the sample
    // window and the edit fields.
    EXPECT_EQ(countNear(window.pixels(393, 347, 3, 36), Card, 4), 108u);
    EXPECT_EQ(countNear(window.pixels(444, 347, 3, 36), Card, 4), 108u);
    EXPECT_EQ(countNear(window.pixels(390, 346, 2, 38), Card, 4), 0u);
    EXPECT_EQ(countNear(window.pixels(448, 346, 2, 38), Card, 4), 0u);

    expectCleanEnd(client);
}

} // namespace
