// The tile a click addresses through the floors above the camera, the
// highlight under the mouse, and the cursor the view shows over what lies
// there, read back from the X server.
#include <chrono>
#include <cstdint>
#include <optional>

#include "core/clock.h"
#include "graphics/pngfixtures.h"
#include "platform/inputevent.h"
#include "platform/platformwindow.h"
#include "ui/mouse.h"
#include "view/mapview.h"
#include "viewdrawtest.h"
#include "world/item.h"
#include "world/map.h"
#include "world/minimap.h"
#include "world/monster.h"
#include "world/npc.h"
#include "world/tile.h"

// Last: Xlib defines None and friends as macros.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace {

// Lays one thing of each kind on a field of ground, tells the view which position the mouse is
// over, and waits until the X server shows a pointer of the expected colour. The colour stands for
// the cursor's name, so the whole way from tile to screen is checked. Tests of clicks and
// highlights ask the view for the tile instead. Both need a rebuild after tiles are laid, because
// the view works from what it last collected. The constants below follow the order of the items in
// loadAssets, counted from 100.
constexpr uint16_t Ground = 100;
constexpr uint16_t Wall = 101;
constexpr uint16_t Box = 102;    // a container
constexpr uint16_t Corpse = 103; // a lying corpse
constexpr uint16_t Lever = 104;  // usable
constexpr uint16_t Loose = 105;  // a plain item

struct CursorColour
{
    const char* name;
    uint8_t r, g, b;
    // Alpha, red, green and blue from the top byte down, as XFixes reports a pixel: attack, (200,
    // 0, 0), gives 0xffc80000.
    uint32_t argb() const { return 0xff000000u | uint32_t{r} << 16 | uint32_t{g} << 8 | b; }
};
// No two colours are alike, so a single pixel tells which cursor is up. Each name is also the name
// of its image file.
constexpr CursorColour Cursors[] = {
    {"attack", 200, 0, 0},       {"talk", 0, 200, 0},        {"containercursor", 0, 0, 200},
    {"quicklootcursor", 200, 200, 0}, {"pointinghand", 200, 0, 200}, {"walk", 0, 200, 200},
    {"default", 90, 90, 90},     {"pushed", 255, 255, 255},
};

uint32_t cursorOf(const char* name)
{
    for (const auto& cursor : Cursors)
        if (std::string_view(cursor.name) == name)
            return cursor.argb();
    // Every listed colour is opaque, so 0 equals none of them.
    return 0;
}

// The top-left pixel of the pointer the server shows.
std::optional<uint32_t> shownCursor()
{
    // A connection of its own for each reading, so the answer comes from the server and not from
    // what the window believes it set.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return std::nullopt;
    std::optional<uint32_t> pixel;
    if (XFixesCursorImage* image = XFixesGetCursorImage(display)) {
        // XFixes hands out pixels as unsigned long, which may be 64 bits wide with the colour in
        // the lower 32; hence the cast.
        if (image->width > 0 && image->height > 0)
            pixel = static_cast<uint32_t>(image->pixels[0]);
        XFree(image);
    }
    XCloseDisplay(display);
    return pixel;
}

// Turns the window until it shows the cursor; false after two seconds.
bool shows(uint32_t argb)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline) {
        // Clock, main dispatcher and window all have to turn, or a pending cursor change might
        // never reach the server.
        g_clock.update();
        g_mainDispatcher.poll();
        g_window.poll();
        // An empty reading equals no colour, so without a display the loop runs out and gives
        // false.
        if (shownCursor() == argb)
            return true;
    }
    return false;
}

// Each thing of its own, on a field of ground round (100, 100, 7), with a
// cursor image of its own colour for each name.
class MapViewCursorTest : public ViewDrawTest
{
protected:
    void SetUp() override
    {
        ViewDrawTest::SetUp();
        // A skip or a fatal failure in the base's SetUp only returns from that call, so it has to
        // be checked before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The images must be in the search directory before the mouse is told to load them by
        // name.
        for (const auto& cursor : Cursors) {
            writeFile(m_dir.path() / (std::string(cursor.name) + ".png"),
                      pngfixtures::solidPng(2, cursor.r, cursor.g, cursor.b));
            g_mouse.addCursor(cursor.name, std::string("/") + cursor.name, Point(0, 0));
        }
        g_lua.registerClass<Thing>();
        g_lua.registerClass<Creature, Thing>();
        g_lua.registerClass<Monster, Creature>();
        g_lua.registerClass<Npc, Creature>();
        g_minimap.init();
        g_map.init();
        // Covers x and y from 96 to 104; (200, 200, 7) is left without a tile for the last cursor
        // case.
        for (int x = -4; x <= 4; ++x)
            for (int y = -4; y <= 4; ++y)
                lay(Ground, Position(100 + x, 100 + y, 7));
        m_view = std::make_shared<MapView>();
        m_view->setCameraPosition(Camera);
    }
    void TearDown() override
    {
        if (IsSkipped())
            return;
        // The mouse outlives the test, and a test may end with a pushed cursor or one the view
        // set, so cursors are popped until none is left.
        while (g_mouse.isCursorChanged())
            g_mouse.popCursor("");
        // The view holds tiles of the map, so it is let go before the map is cleaned.
        m_view.reset();
        g_map.clean();
        g_minimap.terminate();
        g_mouse.terminate();
        g_gameFeatures.disableFeature(QuickLoot);
        ViewDrawTest::TearDown();
    }
    void loadAssets() override
    {
        // An item's place in the list gives its id: the first is 100, the sixth 105. Moving an
        // entry means changing the constants at the top as well.
        assetgen::DatFile dat;
        const auto type = [](std::vector<std::pair<uint8_t, std::string>> attributes) {
            assetgen::DatType result;
            result.attributes = std::move(attributes);
            result.groups.front().sprites = {1};
            return result;
        };
        // Stored codes from version 1000 on: container 4, not walkable 12,
        // lying corpse 27, usable 254.
        dat.items = {type({{0, assetgen::Bytes().u16(100).data()}}), type({{2, {}}, {12, {}}}), type({{4, {}}}),
                     type({{27, {}}}), type({{254, {}}}), type({})};
        // One creature type with a single sprite, beside the items.
        assetgen::DatType outfit;
        outfit.groups.front().sprites = {1};
        dat.creatures = {outfit};
        writeFile(m_dir.path() / "cursor.dat", assetgen::writeDat(dat, assetgen::DatLayout{}));
        writeFile(m_dir.path() / "cursor.spr",
                  assetgen::writeSpr(0x1234, {assetgen::encodeSpriteRuns(assetgen::solidSprite(32, 0, 255, 0), false)},
                                     true));
        ASSERT_TRUE(g_things.loadDat("cursor.dat"));
        ASSERT_TRUE(g_sprites.loadSpr("cursor"));
    }

    static void lay(uint16_t id, const Position& position) { g_map.addThing(Item::create(id), position); }
    void rebuild() { m_view->updateVisibleTiles(); }

    static constexpr int QuickLoot = 19;
    static constexpr Position Camera{100, 100, 7};
    MapViewPtr m_view;
};

TEST_F(MapViewCursorTest, TheCursorTellsWhatLiesUnderTheMouse)
{
    g_map.addThing(std::make_shared<Monster>(), Position(101, 100, 7));
    g_map.addThing(std::make_shared<Npc>(), Position(102, 100, 7));
    lay(Box, Position(103, 100, 7));
    lay(Corpse, Position(100, 101, 7));
    lay(Lever, Position(101, 101, 7));
    lay(Wall, Position(102, 101, 7));
    rebuild();
    const struct
    {
        Position at;
        bool quickLoot;
        const char* cursor;
    } cases[] = {
        {Position(101, 100, 7), false, "attack"},
        {Position(102, 100, 7), false, "talk"},
        {Position(103, 100, 7), false, "containercursor"},
        {Position(100, 101, 7), false, "containercursor"},
        {Position(100, 101, 7), true, "quicklootcursor"},
        {Position(101, 101, 7), false, "pointinghand"},
        {Position(100, 99, 7), false, "walk"},
        {Position(102, 101, 7), false, "default"},
        {Position(200, 200, 7), false, "default"},
    };
    // The feature is set for each case, as the same corpse at (100, 101, 7) gives a different
    // cursor with it on.
    for (const auto& c : cases) {
        if (c.quickLoot)
            g_gameFeatures.enableFeature(QuickLoot);
        else
            g_gameFeatures.disableFeature(QuickLoot);
        m_view->onCursorChange(c.at);
        EXPECT_TRUE(shows(cursorOf(c.cursor))) << c.at.toString() << ": " << c.cursor << " " << std::hex
                                              << shownCursor().value_or(0);
    }

    // A cursor a script pushed stays over the map.
    ASSERT_TRUE(g_mouse.pushCursor("pushed"));
    ASSERT_TRUE(shows(cursorOf("pushed")));
    m_view->onCursorChange(Position(101, 100, 7));
    // Passes at once, as the pushed cursor is still up, and so would miss a change that comes
    // late. The next line waits out the full two seconds to rule that out.
    EXPECT_TRUE(shows(cursorOf("pushed")));
    EXPECT_FALSE(shows(cursorOf("attack")));
}

TEST_F(MapViewCursorTest, AClickGoesThroughRoofsItCannotClick)
{
    // Floor 6, away from the camera: a clickable roof at (104, 103, 6) over
    // the cell (103, 102, 7), and over (104, 99, 7) a loose item that is no
    // roof to click.
    lay(Ground, Position(104, 103, 6));
    lay(Loose, Position(105, 100, 6));
    rebuild();
    // Neither roof lies over the camera, so the floors above stay visible and floor 6 takes part
    // in the search.
    ASSERT_EQ(m_view->getCachedFirstVisibleFloor(), 0);
    // A cell one up and left on floor 7 lies under each tile of floor 6, which is why (103, 102)
    // finds (104, 103).
    EXPECT_EQ(m_view->getTopmostTile(Position(103, 102, 7)), g_map.getTile(Position(104, 103, 6)));
    EXPECT_EQ(m_view->getTopmostTile(Position(104, 99, 7)), g_map.getTile(Position(104, 99, 7)));
    // A default position is no place on the map and gives no tile.
    EXPECT_EQ(m_view->getTopmostTile(Position()), nullptr);

    // Translucent roofs near the camera: the click goes to the camera floor.
    for (int x = 99; x <= 103; ++x)
        for (int y = 99; y <= 103; ++y)
            lay(Ground, Position(x, y, 6));
    m_view->setFloorViewMode(Kvn::FloorViewModeAlwaysTransparent);
    rebuild();
    // The ground at (103, 101, 6) lies over this cell and would take the click if it were not
    // translucent.
    EXPECT_EQ(m_view->getTopmostTile(Position(102, 100, 7)), g_map.getTile(Position(102, 100, 7)));
}

TEST_F(MapViewCursorTest, HoldingShiftHighlightsTheTopmostTile)
{
    // A roof over (103, 100, 7).
    lay(Ground, Position(104, 101, 6));
    rebuild();
    m_view->setDrawHighlightTarget(true);
    // A modifier event carries no map position here, so the view has to remember where the mouse
    // is for the key presses below.
    m_view->setHoverPosition(Position(103, 100, 7));
    m_view->onCursorChange(Position(103, 100, 7));
    // Without shift the highlight stays on the tile of the position itself, although a roof covers
    // it.
    EXPECT_EQ(m_view->getHighlightedTile(), g_map.getTile(Position(103, 100, 7)));

    InputEvent event;
    event.keyboardModifiers = Fw::KeyboardShiftModifier;
    m_view->onKeyboardModifiers(event);
    EXPECT_EQ(m_view->getHighlightedTile(), g_map.getTile(Position(104, 101, 6)));
    EXPECT_TRUE(g_map.getTile(Position(104, 101, 6))->isSelected());
    // The highlight moves: the tile that had it must be deselected, or two would be lit at once.
    EXPECT_FALSE(g_map.getTile(Position(103, 100, 7))->isSelected());

    event.keyboardModifiers = 0;
    m_view->onKeyboardModifiers(event);
    EXPECT_EQ(m_view->getHighlightedTile(), g_map.getTile(Position(103, 100, 7)));
    EXPECT_FALSE(g_map.getTile(Position(104, 101, 6))->isSelected());
}

} // namespace
