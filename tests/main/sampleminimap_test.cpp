#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "clientprocess.h"
#include "clientwindow.h"
#include "common/privatedisplay.h"
#include "common/waitfor.h"
#include "samplework.h"
#include "sampleworldserver.h"
#include "xdotool.h"

// The sample world's minimap as the real client shows it at the top right
// of its window (data/sample_world/minimap.kzui), read back from the X
// server: the field's grass and walls in their minimap colours round the
// player, the block's unexplored tiles black, the widget's colour where no
// block is, and the player's marker on the player's tile.

namespace {

const Rgb Grass{0, 204, 0};       // minimap colour 24
const Rgb Wall{153, 153, 153};    // minimap colour 129
const Rgb Unexplored{0, 0, 0};
const Rgb Background{32, 48, 72}; // the minimap's colour, #203048
const Rgb Marker{255, 255, 255};
// On the map: the player's outfit body and the name label attached to it.
const Rgb Body{200, 150, 100};
const Rgb NameLabel{192, 32, 128};

// The minimap's 104 x 104 inside its panel of 110 x 136: 4 from the
// window's right and top edges, then the panel's border and the minimap's
// margin of 2.
constexpr int PanelWidth = 110;
constexpr int PanelHeight = 136;
struct Area
{
    int x, y;
    static constexpr int Side = 104;
};

struct Box
{
    int left{1 << 30}, top{1 << 30}, right{-1}, bottom{-1};
    size_t count{0};
    void add(int x, int y)
    {
        left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
        ++count;
    }
    double centreX() const { return (left + right) / 2.0; }
    double centreY() const { return (top + bottom) / 2.0; }
};

Box boxOf(const std::vector<Rgb>& pixels, const Rgb& colour, int rowLength = Area::Side)
{
    Box box;
    for (int i = 0; i < int(pixels.size()); ++i)
        if (near(pixels[size_t(i)], colour, 3))
            box.add(i % rowLength, i / rowLength);
    return box;
}

} // namespace

TEST(SampleMinimap, ShowsTheFieldRoundThePlayerAndZoomsWithItsButtons)
{
    if (!usePrivateDisplay())
        GTEST_SKIP() << "needs an X display";
    SampleWork sample("korvalin-minimap");
    SampleWorldServer world(sample.path());
    ASSERT_FALSE(world.clientOptions().empty()) << world.process().output();
    ClientProcess client(sample.path(), world.clientOptions(), sample.environment());
    ASSERT_TRUE(client.waitForOutput("sample_world: the map holds")) << client.output();

    ClientWindow window;
    ASSERT_TRUE(window.isOpen());
    ASSERT_TRUE(window.find());
    const auto [width, height] = window.size();
    ASSERT_GT(width, 200);
    const Area area{width - 4 - PanelWidth + 1 + 2, 4 + 1 + 2};
    const auto read = [&] { return window.pixels(area.x, area.y, Area::Side, Area::Side); };

    // Zoom 0: 104 tiles across round (100, 100), of which the block of
    // tiles 64..127 exists; the field of 18 x 14 tiles is walled.
    Box walls;
    Box marker;
    std::vector<Rgb> shown;
    ASSERT_TRUE(waitFor([&] {
        shown = read();
        walls = boxOf(shown, Wall);
        marker = boxOf(shown, Marker);
        return walls.count > 0 && marker.count == 25;
    })) << client.output();
    EXPECT_EQ(walls.right - walls.left + 1, 18);
    EXPECT_EQ(walls.bottom - walls.top + 1, 14);
    EXPECT_GT(boxOf(shown, Grass).count, 0u);
    EXPECT_GT(boxOf(shown, Unexplored).count, 0u);
    EXPECT_GT(boxOf(shown, Background).count, 0u);
    // The player stands at the field's tile (100, 100): x from 92, y from
    // 94, each tile a pixel; the marker is centred on it.
    EXPECT_NEAR(marker.centreX(), walls.left + (100 - 92), 1.0);
    EXPECT_NEAR(marker.centreY(), walls.top + (100 - 94), 1.0);

    // The name label attached to the player sits 16 right of and 2 above
    // the corner of the player's tile on the map (the body fills the tile;
    // its bars of health and mana cover its top rows).
    Box body;
    Box label;
    EXPECT_TRUE(waitFor([&] {
        const std::vector<Rgb> all = window.pixels(0, 0, width, height);
        body = boxOf(all, Body, width);
        label = boxOf(all, NameLabel, width);
        return body.count > 0 && label.count > 0;
    })) << client.output();
    EXPECT_EQ(body.right - body.left + 1, 32);
    EXPECT_EQ(label.left, body.left + 16);
    EXPECT_EQ(label.top, body.bottom - 31 - 2);

    // "+" doubles the scale: the walls' box twice as wide, the marker stays
    // on the player's tile.
    const std::string id = xdotool({"search", "--sync", "--onlyvisible", "--name", "^korvalin"});
    const int plusX = width - 4 - 1 - 2 - 10;
    const int plusY = 4 + PanelHeight - 1 - 2 - 10;
    xdotool({"mousemove", "--window", id, "--sync", std::to_string(plusX), std::to_string(plusY)});
    xdotool({"click", "1"});
    EXPECT_TRUE(waitFor([&] {
        walls = boxOf(read(), Wall);
        return walls.right - walls.left + 1 == 18 * 2;
    })) << walls.right - walls.left + 1;
    marker = boxOf(read(), Marker);
    EXPECT_EQ(marker.count, 25u);
    EXPECT_NEAR(marker.centreX(), walls.left + (100 - 92) * 2 + 0.5, 1.0);
    expectCleanEnd(client);
}
