#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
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
// block is, and the player's marker on the player's tile; on the map, the
// monster's name label following it as it walks.

namespace {

const Rgb Grass{0, 204, 0};       // minimap colour 24
const Rgb Wall{153, 153, 153};    // minimap colour 129
const Rgb Unexplored{0, 0, 0};
const Rgb Background{32, 48, 72}; // the minimap's colour, #203048
const Rgb Marker{255, 255, 255};
// On the map: the player's outfit body, the monster's (the same outfit in
// colour 88, blue, over every part) and the name label attached to it.
const Rgb Body{200, 150, 100};
const Rgb MonsterBody{0, 0, 100};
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

// The outfits are found by their exact colours: this run plays the world
// in full daylight, where no light tints them.
bool playInDaylight(const std::filesystem::path& work)
{
    const std::filesystem::path file = work / "sample_world" / "world.txt";
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    std::string session = text.str();
    const std::string dusk = "send 82 28 d7";
    const size_t at = session.find(dusk);
    if (at == std::string::npos)
        return false;
    session.replace(at, dusk.size(), "send 82 ff d7");
    std::ofstream(file) << session;
    return true;
}

} // namespace

TEST(SampleMinimap, ShowsTheFieldRoundThePlayerAndZoomsWithItsButtons)
{
    if (!usePrivateDisplay())
        GTEST_SKIP() << "needs an X display";
    SampleWork sample("korvalin-minimap");
    ASSERT_TRUE(playInDaylight(sample.path()));
    SampleWorldServer world(sample.path());
    ASSERT_FALSE(world.clientOptions().empty()) << world.process().output();
    ClientProcess client(sample.path(), world.clientOptions(), sample.environment());
    ASSERT_TRUE(client.waitForOutput("sample_world: the map holds")) << client.output();

    ClientWindow window;
    ASSERT_TRUE(window.isOpen());
    // Under load the window may be mapped after the map is described.
    ASSERT_TRUE(waitFor([&] { return window.find(); })) << client.output();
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

    // The name label attached to the monster sits 16 right of and 2 above
    // the corner of the monster's tile on the map: on a tile of its walk
    // from (102, 97) (a client slowed by machine load may first draw it
    // after it set out) and at (105, 97) once it has walked there (the
    // label may lag its walk by a frame, so each check waits for both). The
    // player's body fills the camera's tile (100, 100); the bars of health
    // and mana cover the top rows of a body.
    Box body;
    Box monster;
    Box label;
    const auto readMap = [&] {
        const std::vector<Rgb> all = window.pixels(0, 0, width, height);
        body = boxOf(all, Body, width);
        monster = boxOf(all, MonsterBody, width);
        label = boxOf(all, NameLabel, width);
        return body.count > 0 && monster.count > 0 && label.count > 0;
    };
    int cameraLeft = 0, cameraTop = 0;
    // On a whole tile of the row dy, from firstDx to lastDx tiles right of
    // the camera's, in one read of the window.
    const auto monsterOn = [&](int firstDx, int lastDx, int dy) {
        if (!readMap())
            return false;
        cameraLeft = body.left, cameraTop = body.bottom - 31;
        const int dx = (monster.left - cameraLeft) / 32;
        return monster.left == cameraLeft + dx * 32 && dx >= firstDx && dx <= lastDx &&
               monster.bottom - 31 == cameraTop + dy * 32;
    };
    const auto labelled = [&] { return label.left == monster.left + 16 && label.top == monster.bottom - 31 - 2; };
    ASSERT_TRUE(waitFor([&] { return monsterOn(2, 5, -3) && labelled(); })) << client.output();
    EXPECT_EQ(body.right - body.left + 1, 32);
    EXPECT_EQ(monster.right - monster.left + 1, 32);
    // The player's own name is over him from this first game on: in
    // daylight nothing above him is dark but its outline, in the rows over
    // his bars.
    size_t outline = 0;
    EXPECT_TRUE(waitFor([&] {
        const std::vector<Rgb> all = window.pixels(0, 0, width, height);
        outline = 0;
        for (int y = std::max(body.top - 22, 0); y < body.top - 6; ++y)
            for (int x = body.left - 8; x <= body.right + 8; ++x)
                outline += near(all[size_t(y * width + x)], Unexplored, 40);
        return outline > 20;
    })) << "dark pixels over the player: " << outline;
    EXPECT_TRUE(client.waitForOutput("sample_world: the monster Rat stands at 105,97,7\n")) << client.output();
    EXPECT_TRUE(waitFor([&] {
        return monsterOn(5, 5, -3) && labelled();
    })) << "monster at " << monster.left - cameraLeft << ", " << monster.bottom - 31 - cameraTop << ", label at "
        << label.left - cameraLeft << ", " << label.top - cameraTop;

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

// A player who logs out and in again meets the monster anew: the map
// dropped the first session's monster and destroyed its label, and the
// module labels the second session's one. A module of the test's own does
// the logging out and in once the monster has walked to its last tile, and
// counts the widgets attached to it each time.
TEST(SampleMinimap, ASecondLoginLabelsTheMonsterAgain)
{
    if (!usePrivateDisplay())
        GTEST_SKIP() << "needs an X display";
    SampleWork sample("korvalin-relogin");
    const std::filesystem::path module = sample.path() / "relogin";
    std::filesystem::create_directories(module);
    std::ofstream(module / "relogin.kzmod") << "Module\n"
                                               "  name: relogin\n"
                                               "  autoload: true\n"
                                               "  autoload-priority: 500\n"
                                               "  sandboxed: true\n"
                                               "  scripts: [relogin]\n"
                                               "  @onLoad: init()\n"
                                               "  @onUnload: terminate()\n";
    std::ofstream(module / "relogin.lua") << R"lua(
local session, event, ticker = 1, nil, nil
local function option(name) return g_app.getStartupOptions():match("%-%-" .. name .. "=(%S+)") end
local function online() return g_game.getCharacterName() ~= "" end
local function ratWalked()
  local rat = g_map.getCreatureById(0x40000005)
  local place = rat and rat:getPosition()
  return place and place.x == 105 and rat
end
local function tick()
  local rat = online() and ratWalked()
  if session ~= 2 and rat then
    g_logger.info("relogin: session " .. session .. " labels " .. #rat:getAttachedWidgets())
    if session == 3 then event:cancel() return end
    session = 2
    g_game.forceLogout()
  elseif session == 2 and not online() and not g_game.isLogging() then
    session = 3
    g_game.loginWorld("sample", "sample", "Sample", "127.0.0.1", tonumber(option("world%-port")), "Bob", "", "", "")
  end
end
function init() ticker = tick event = g_dispatcher.cycleEvent(ticker, 50) end
function terminate() if event then event:cancel() end ticker = nil end
)lua";
    SampleWorldServer world(sample.path(), false);
    ASSERT_FALSE(world.clientOptions().empty()) << world.process().output();
    ClientProcess client(sample.path(), world.clientOptions(), sample.environment());
    EXPECT_TRUE(client.waitForOutput("relogin: session 1 labels 1\n")) << client.output();
    EXPECT_TRUE(client.waitForOutput("relogin: session 3 labels 1\n")) << client.output();
    expectCleanEnd(client);
}

