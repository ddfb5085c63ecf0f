#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "clientprocess.h"
#include "clientwindow.h"
#include "common/privatedisplay.h"
#include "common/waitfor.h"
#include "samplemappixels.h"
#include "samplework.h"
#include "sampleworldsession.h"

// What happens on the sample world's map at dusk, read back from the real
// client's window: the lamp at (104, 101) lights its tile and those round
// it, the NPC Mara at (98, 104) speaks in a bubble over the map, the rat
// at (105, 97) takes hits that rise over it as red numbers and shorten its
// health bar, and the pointer takes the world module's cursors over the
// rat, over Mara and over the ground.

namespace {

// The light a pixel of a known colour was drawn in, 0 to 1 (every light
// of the scene is white).
double lightOn(const Rgb& seen, const Rgb& base)
{
    return double(seen[0] + seen[1] + seen[2]) / (base[0] + base[1] + base[2]);
}

const Rgb Grass{40, 160, 60};
const Rgb Lamp{250, 250, 210};

// The tiles round the lamp at (4, 1) from the camera and the same tiles
// mirrored round the player, who lights both sides alike.
constexpr std::array<std::array<int, 2>, 4> LampNeighbours{{{3, 1}, {5, 1}, {4, 0}, {4, 2}}};

// A rectangle of the window and its pixels.
struct Area
{
    int x, y, width, height;
};

size_t countWhere(ClientWindow& window, const Area& area, bool (*test)(const Rgb&))
{
    size_t n = 0;
    for (const Rgb& pixel : window.pixels(area.x, area.y, area.width, area.height))
        n += test(pixel) ? 1 : 0;
    return n;
}

bool isSpeech(const Rgb& c) // the bubble's yellow, (239, 239, 0), drawn over the light
{
    return c[0] > 200 && c[1] > 200 && c[2] < 60;
}

bool isDamage(const Rgb& c) // the number's red, colour 180 = (255, 0, 0)
{
    return c[0] > 200 && c[1] < 60 && c[2] < 60;
}

// The filled part of the health bar over the tile whose top-left corner is
// at (left, top), counted up to `visible` pixels: the bar is 31 pixels
// wide, black with one black pixel round its fill of 29, and black stays
// black under any light, the fill does not. The rat's name label covers
// the bar's right half, so only its left part is looked at. -1 when no bar
// is found.
int healthFill(ClientWindow& window, int left, int top, int visible = 13)
{
    const Area area{left - 8, top - 16, 48, 32};
    const std::vector<Rgb> pixels = window.pixels(area.x, area.y, area.width, area.height);
    if (pixels.size() != size_t(area.width) * area.height)
        return -1;
    const auto black = [&](int x, int y) { return pixels[size_t(y) * area.width + x] == Rgb{0, 0, 0}; };
    for (int y = 0; y + 3 < area.height; ++y) {
        for (int x = 0; x + visible + 2 <= area.width; ++x) {
            // The bar's top and bottom rows and its left end are black.
            bool frame = black(x, y + 1) && black(x, y + 2);
            for (int i = 0; i < visible + 2 && frame; ++i)
                frame = black(x + i, y) && black(x + i, y + 3);
            if (!frame)
                continue;
            int filled = 0;
            while (filled < visible && !black(x + 1 + filled, y + 1))
                ++filled;
            return filled;
        }
    }
    return -1;
}

std::optional<Rgb> cursorFill(ClientWindow& window)
{
    const std::optional<ClientWindow::Cursor> cursor = window.cursor();
    if (!cursor || cursor->width != 16 || cursor->height != 16 || cursor->argb.size() != 256)
        return std::nullopt;
    // A pixel inside each of the world's cursors: the cross's middle, the
    // bubble's inside, the arrow's inside.
    const uint32_t pixel = cursor->argb[8 * 16 + 7];
    return Rgb{int(pixel >> 16 & 255), int(pixel >> 8 & 255), int(pixel & 255)};
}

} // namespace

TEST(SampleScenes, TheLampLightsItsTileMaraSpeaksAndTheRatTakesHitsUnderTheWorldsCursors)
{
    if (!usePrivateDisplay())
        GTEST_SKIP() << "needs an X display";
    SampleWorldSession session("korvalin-scenes");
    ASSERT_TRUE(session.showsTheMap());
    ClientProcess& client = session.client();
    ClientWindow& window = session.window();

    // The lamp's tile is lit more than the grass round it, and that grass
    // more than the grass on the other side of the player (the ambient 40
    // of 255 and the player's light, which does not reach four tiles).
    std::vector<std::array<int, 2>> points{tilePoint(4, 1, 16)};
    for (const auto& [dx, dy] : LampNeighbours) {
        points.push_back(tilePoint(dx, dy, 16));
        points.push_back(tilePoint(-dx, dy, 16));
    }
    std::vector<Rgb> seen;
    const auto lampLit = [&] {
        seen = window.pixelsAt(points);
        return seen.size() == points.size() && lightOn(seen[0], Lamp) > 0.45 &&
            lightOn(seen[1], Grass) > lightOn(seen[2], Grass) + 0.1;
    };
    ASSERT_TRUE(waitFor(lampLit)) << (seen.empty() ? "" : describe(seen[0])) << client.output();
    const double lamp = lightOn(seen[0], Lamp);
    for (size_t i = 0; i < LampNeighbours.size(); ++i) {
        const double beside = lightOn(seen[1 + 2 * i], Grass);
        const double mirrored = lightOn(seen[2 + 2 * i], Grass);
        EXPECT_GT(lamp, beside + 0.08) << i << ": the lamp's own tile is lit most, " << describe(seen[0]) << " "
                                     << describe(seen[1 + 2 * i]);
        EXPECT_GT(beside, mirrored + 0.1) << i << ": " << describe(seen[1 + 2 * i]) << " " << describe(seen[2 + 2 * i]);
        EXPECT_LT(mirrored, 0.3) << i << ": dark away from the lamp " << describe(seen[2 + 2 * i]);
    }

    // Once the rat has walked to (105, 97) the hits rise over it as red
    // numbers, and its health bar, full as the player's at first, shortens
    // to 2 of 29 pixels at 10 %.
    ASSERT_TRUE(client.waitForOutput("sample_world: the monster Rat stands at 105,97,7\n")) << client.output();
    const auto [ratLeft, ratTop] = tilePoint(5, -3, 0);
    const Area numbers{ratLeft - 16, ratTop - 40, 64, 56};
    EXPECT_TRUE(waitFor([&] { return countWhere(window, numbers, isDamage) > 10; })) << client.output();
    const auto [playerLeft, playerTop] = tilePoint(0, 0, 0);
    EXPECT_EQ(healthFill(window, playerLeft, playerTop, 29), 29);
    int ratBar = -1;
    EXPECT_TRUE(waitFor([&] { return (ratBar = healthFill(window, ratLeft, ratTop)) == 2; })) << "the rat's bar: " << ratBar;

    // Mara's words in yellow over the tiles above her, drawn over the light
    // (she speaks every 10 s).
    const auto [maraLeft, maraTop] = tilePoint(-2, 4, 0);
    const Area speech{maraLeft - 100, maraTop - 48, 240, 56};
    EXPECT_TRUE(waitFor([&] { return countWhere(window, speech, isSpeech) > 40; })) << client.output();

    // The pointer takes the attack cursor over the rat, the talk cursor
    // over Mara and the walk cursor over the ground.
    struct Hover
    {
        const char* over;
        std::array<int, 2> point;
        Rgb fill;
    };
    const Hover hovers[] = {{"the rat", tilePoint(5, -3, 16), {230, 40, 40}},
                            {"Mara", tilePoint(-2, 4, 16), {250, 250, 250}},
                            {"the ground", tilePoint(-2, 0, 16), {60, 210, 90}},
                            {"the rat again", tilePoint(5, -3, 16), {230, 40, 40}}};
    for (const Hover& hover : hovers) {
        window.movePointer(hover.point[0], hover.point[1]);
        std::optional<Rgb> fill;
        EXPECT_TRUE(waitFor([&] { return (fill = cursorFill(window)) && *fill == hover.fill; }))
            << hover.over << ": " << (fill ? describe(*fill) : "no cursor of the world");
    }

    expectCleanEnd(client);
}
