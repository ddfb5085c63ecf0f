// The map, floor and tile messages: areas read column by column with skips
// running across floors, floor offsets, the first description's events,
// floor changes, the aware range, tile updates and the world light.
#include <fmt/format.h>

#include <mutex>
#include <vector>

#include "common/logcapture.h"
#include "events/eventdispatcher.h"
#include "features/gamefeatures.h"
#include "game/game.h"
#include "game/protocolgame.h"
#include "wiretest.h"
#include "world/item.h"
#include "world/localplayer.h"
#include "world/map.h"
#include "world/tile.h"

namespace {

using namespace wiretypes;

// The aware range of the default viewport: 8 left, 6 up, 9 right, 7 down.
constexpr int Width = 18;
// Each size is the reach on both sides plus the centre: 8 + 1 + 9 = 18 and 6 + 1 + 7 = 14. A floor
// thus has 252 tiles.
constexpr int Height = 14;
constexpr int FloorTiles = Width * Height;

// The words of an area from its tiles in reading order ("" for an empty
// tile, else the things' hex): each tile's end marker counts the empty
// tiles after it, up to 255.
std::string describe(const std::vector<std::string>& tiles)
{
    // The marker also ends the tile at i, so one marker accounts for up to 256 tiles. {"a", "",
    // "", "b"} gives "a 02 ff b 00 ff ", and 2016 empty tiles give seven times "ff ff" and then
    // "df ff".
    std::string out;
    for (size_t i = 0; i < tiles.size();) {
        if (!tiles[i].empty())
            out += tiles[i] + " ";
        size_t run = 0;
        // The run stops at 255 because the count is a single byte. It takes no notice of floor
        // borders, so skips can run into the next floor.
        while (run < 255 && i + 1 + run < tiles.size() && tiles[i + 1 + run].empty())
            ++run;
        out += fmt::format("{:02x} ff ", run);
        i += 1 + run;
    }
    return out;
}

// The tile index of (nx, ny) within floor number `floor` of an area.
size_t at(int floor, int nx, int ny) { return static_cast<size_t>(floor * FloorTiles + nx * Height + ny); }

// Counts only tiles that hold something: a null pointer and a tile that has been emptied both add
// nothing.
int tilesOn(int z)
{
    int count = 0;
    for (const TilePtr& tile : g_map.getTiles(z))
        count += tile && !tile->getThings().empty();
    return count;
}

class MapMessageTest : public WireTest
{
protected:
    static std::string localPlayerRecord()
    {
        return "61 00 " + u32(0) + " " + u32(7) + " 00 " + str("Bob") + " 64 02 01 01 02 03 04 00 d7 " + u16(220) +
               " 00 00 01";
    }

    static int count(const std::string& event)
    {
        // The added separators make a match start at the beginning of an event. The end is left
        // open, so "onMapDescription" also counts events with arguments after the name.
        const std::string all = "|" + events() + "|";
        int n = 0;
        for (size_t pos = all.find("|" + event); pos != std::string::npos; pos = all.find("|" + event, pos + 1))
            ++n;
        return n;
    }
};

TEST_F(MapMessageTest, AFullDescriptionOnTheSurfaceFillsFloorsSevenToZeroWithTheirOffsets)
{
    // Index 0 is floor 7 and index 7 is floor 0, the order in which the surface floors are sent.
    std::vector<std::string> tiles(8 * FloorTiles);
    for (int nx = 0; nx < Width; ++nx)
        for (int ny = 0; ny < Height; ++ny)
            tiles[at(0, nx, ny)] = u16(Ground);
    // Column 8 and row 6 are the centre of the range, 92 + 8 and 94 + 6, so the player stands on
    // 100,100.
    tiles[at(0, 8, 6)] = u16(Ground) + " " + localPlayerRecord();
    // Floor 7 ends on a tile whose marker empties floor 6's first three.
    for (int floor = 1; floor < 8; ++floor)
        tiles[at(floor, 0, 3)] = u16(Common);
    const std::string description = "64 " + pos(100, 100, 7) + " " + describe(tiles);
    // Makes sure that the case is really built: the last ground of floor 7 (64 00) is followed by
    // a skip of 3 that crosses the border, and then by floor 6's first thing (67 00).
    ASSERT_NE(description.find("64 00 03 ff 67 00"), std::string::npos);

    // What floor 6's skipped tiles held before is cleared.
    for (int ny = 0; ny < 3; ++ny)
        g_map.addThing(Item::create(Coins), Position(93, 95 + ny, 6));
    // Sent twice on purpose: the second description must raise its own description and teleport
    // events, but must not make the map known again.
    playSession({description, description}, [] { return count("onMapDescription") == 2; });

    EXPECT_EQ(tilesOn(7), FloorTiles);
    // The corners of the range around 100,100 are 100 - 8, 100 - 6 and 100 + 9, 100 + 7.
    EXPECT_EQ(tileThings(Position(92, 94, 7)), "100");
    EXPECT_EQ(tileThings(Position(109, 107, 7)), "100");
    EXPECT_EQ(tileThings(Position(100, 100, 7)), "100 c7");
    for (int floor = 6; floor >= 0; --floor) {
        const int offset = 7 - floor;
        EXPECT_EQ(tilesOn(floor), 1) << floor;
        // The thing is the fourth tile of the first column, so y is 94 + 3 before the offset. On
        // floor 6, with offset 1, it lies at 93,98.
        EXPECT_EQ(tileThings(Position(92 + offset, 97 + offset, floor)), "103") << floor;
    }
    EXPECT_EQ(tileThings(Position(93, 95, 6)), "none");
    EXPECT_EQ(g_map.getCentralPosition(), Position(100, 100, 7));
    EXPECT_EQ(count("onMapKnown"), 1) << events();
    EXPECT_EQ(count("onTeleport player 100,100,7"), 2) << events();
    EXPECT_TRUE(g_game.getLocalPlayer()->isKnown());
}

TEST_F(MapMessageTest, APlayerNamedLikeTheLocalPlayerBeforeItHasAnIdBecomesIt)
{
    std::vector<std::string> tiles(8 * FloorTiles);
    // The same record as localPlayerRecord(), but with id 9, so the local player can have got its
    // id from here alone.
    tiles[at(0, 8, 6)] = "61 00 " + u32(0) + " " + u32(9) + " 00 " + str("Bob") + " 64 02 01 01 02 03 04 00 d7 " +
                         u16(220) + " 00 00 01";
    playSession({"64 " + pos(100, 100, 7) + " " + describe(tiles)}, [] { return count("onMapKnown") == 1; }, false);
    const LocalPlayerPtr local = g_game.getLocalPlayer();
    ASSERT_TRUE(local);
    EXPECT_EQ(local->getId(), 9u);
    // The map must hold the local player object itself and not a second creature of the same name.
    EXPECT_EQ(g_map.getCreatureById(9), local);
    EXPECT_EQ(tileThings(Position(100, 100, 7)), "c9");
}

TEST_F(MapMessageTest, OnlyTheCentralFloorOfAFloorDescriptionMakesTheMapKnown)
{
    useVersion(1098, {18});
    const std::string emptyFloor = describe(std::vector<std::string>(FloorTiles));
    g_map.setCentralPosition(Position(50, 50, 7));
    // The position says floor 7 but the floor byte says 6, so this is not the central floor.
    parse("4b " + pos(100, 100, 7) + " 06 " + emptyFloor);
    // Lets events waiting in the dispatcher run before they are counted.
    g_dispatcher.poll();
    EXPECT_EQ(count("onMapKnown"), 0) << events();
    EXPECT_EQ(g_map.getCentralPosition(), Position(50, 50, 7)) << "another floor moves nothing";
    // Two messages in one buffer, both for the central floor: each is a description of its own,
    // yet the map becomes known once.
    parse("4b " + pos(100, 100, 7) + " 07 " + emptyFloor + " 4b " + pos(100, 100, 7) + " 07 " + emptyFloor);
    g_dispatcher.poll();
    EXPECT_EQ(count("onMapKnown"), 1) << events();
    EXPECT_EQ(count("onMapDescription"), 2) << events();
    EXPECT_EQ(g_map.getCentralPosition(), Position(100, 100, 7));
}

TEST_F(MapMessageTest, AFullDescriptionUndergroundReadsTwoFloorsAboveAndBelow)
{
    useVersion(1098, {18});
    std::vector<std::string> tiles(5 * FloorTiles);
    for (int floor = 0; floor < 5; ++floor)
        tiles[at(floor, 0, 0)] = u16(Common);
    parse("64 " + pos(100, 100, 9) + " " + describe(tiles));
    for (int z = 7; z <= 11; ++z) {
        // Floors above the centre shift towards higher coordinates and floors below towards lower
        // ones: z 7 starts at 94,96 and z 11 at 90,92.
        const int offset = 9 - z;
        EXPECT_EQ(tileThings(Position(92 + offset, 94 + offset, z)), "103") << z;
    }
    EXPECT_EQ(tilesOn(6), 0);
    EXPECT_EQ(tilesOn(12), 0);
}

TEST_F(MapMessageTest, AFloorBelowTheDeepestReadsNoFloorsAndEndsItsMessage)
{
    useVersion(1098, {18});
    LogCapture log;
    // Floors 198 up to "max-z" 15: none. The message ends after the position.
    parse("64 " + pos(100, 100, 200));
    // Reading even one floor would run past the end of the message and log an exception.
    EXPECT_EQ(log.count("parse message exception"), 0) << log.text();
}

TEST_F(MapMessageTest, TheEnvironmentWordTakesStackPositionZero)
{
    useVersion(1098, {18, 13});
    parse("69 " + pos(100, 100, 7) + " 34 12 " + u16(Common) + " 00 ff");
    const TilePtr& tile = g_map.getTile(Position(100, 100, 7));
    ASSERT_TRUE(tile);
    // The word 0x1234 uses up a place in the count but leaves no thing on the tile.
    ASSERT_EQ(tile->getThings().size(), 1u);
    // Asked for stack position 1, which an empty tile takes as its first.
    EXPECT_EQ(tileThings(Position(100, 100, 7)), "103");
}

TEST_F(MapMessageTest, TheTwelfthThingOfATileIsLoggedAndStillAdded)
{
    useVersion(1098, {18});
    std::string things;
    // These take stack positions 0 to 10, so the thing after them is the twelfth, at position 11.
    // The 01 behind each is its count.
    for (int i = 0; i < 11; ++i)
        things += u16(Coins) + " 01 ";
    LogCapture log;
    parse("69 " + pos(100, 100, 7) + " " + things + u16(Common) + " 00 ff");
    EXPECT_EQ(log.count("ERROR: ProtocolGame::setTileDescription: too many things, pos=100,100,7, stackpos="), 1);
    EXPECT_EQ(log.count("stackpos=11"), 1);
    // The tile takes it at its place and lets the thing under it go.
    const auto& onTile = g_map.getTile(Position(100, 100, 7))->getThings();
    ASSERT_EQ(onTile.size(), 11u);
    EXPECT_EQ(onTile.back()->getId(), Common);
}

TEST_F(MapMessageTest, FloorChangesReadTheirFloorsAtTheirOffsets)
{
    writeSetup("    underground-floor: 8\n");
    useVersion(1098, {18, 31});
    struct Case
    {
        const char* name;
        uint8_t opcode;
        int fromZ;
        std::vector<std::pair<int, int>> floors; // floor, offset
        Position central;
    };
    // The offset of a floor is the old z minus its own: from 8 to 5 it is 3, from 7 to 8 it is -1.
    // Going up moves the centre by one in x and y, going down moves it back by one. From 13 to 14
    // the next floor would be 16, below the deepest, so none is read.
    const Case cases[] = {
        {"up to the sea floor", 0xBE, 8, {{5, 3}, {4, 4}, {3, 5}, {2, 6}, {1, 7}, {0, 8}}, Position(101, 101, 7)},
        {"up from 10 to 9", 0xBE, 10, {{7, 3}}, Position(101, 101, 9)},
        {"down to the underground floor", 0xBF, 7, {{8, -1}, {9, -2}, {10, -3}}, Position(99, 99, 8)},
        {"down from 8 to 9", 0xBF, 8, {{11, -3}}, Position(99, 99, 9)},
        {"down to 14", 0xBF, 13, {}, Position(99, 99, 14)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the tiles of the case before, which could otherwise pass for those of this one.
        g_map.clean();
        g_map.init();
        std::vector<std::string> tiles(c.floors.size() * FloorTiles);
        for (size_t floor = 0; floor < c.floors.size(); ++floor)
            tiles[at(static_cast<int>(floor), 0, 0)] = u16(Common);
        LogCapture log;
        parse(fmt::format("{:02x} ", c.opcode) + pos(100, 100, c.fromZ) + " " + describe(tiles));
        EXPECT_EQ(log.text(), "") << "each change reads exactly its floors";
        for (const auto& [floor, offset] : c.floors)
            EXPECT_EQ(tileThings(Position(92 + offset, 94 + offset, floor)), "103") << floor;
        EXPECT_EQ(g_map.getCentralPosition(), c.central);
    }
    EXPECT_EQ(count("onTeleport nil 101,101,7 100,100,7"), 1) << events();
}

TEST_F(MapMessageTest, AnAwareRangeOfEighteenByFourteenGivesEightNineSixSeven)
{
    useVersion(1098, {18});
    // 0x12 by 0x0e is 18 by 14. An even size has no middle tile, and the spare one goes to the
    // right and the bottom: 8 + 1 + 9, whereas 17 is 8 + 1 + 8.
    parse("33 12 0e");
    EXPECT_EQ(g_map.getAwareRange(), (AwareRange{8, 6, 9, 7}));
    parse("33 11 0d");
    EXPECT_EQ(g_map.getAwareRange(), (AwareRange{8, 6, 8, 6}));
    EXPECT_EQ(events(), "onGameStart|onMapChangeAwareRange 18 14|onMapChangeAwareRange 17 13");
}

TEST_F(MapMessageTest, MovesReadTheirStripFromTheMapsCentre)
{
    useVersion(1098, {18});
    // A move carries no position, so the centre set here decides where its strip lands.
    g_map.setCentralPosition(Position(100, 100, 7));
    // One column for each of the floors 7 to 0. Its first tile is the top of the column on floor
    // 7.
    std::vector<std::string> strip(8 * Height);
    strip[0] = u16(Common);
    parse("66 " + describe(strip));
    EXPECT_EQ(g_map.getCentralPosition(), Position(101, 100, 7));
    // The centre moves first and the strip is placed from there: x is 101 + 9 and y is 100 - 6.
    EXPECT_EQ(tileThings(Position(110, 94, 7)), "103");
    std::vector<std::string> row(8 * Width);
    row[0] = u16(Common);
    parse("65 " + describe(row));
    EXPECT_EQ(g_map.getCentralPosition(), Position(101, 99, 7));
    // The new row lies six above the moved centre, 99 - 6, and begins eight to its left, 101 - 8.
    EXPECT_EQ(tileThings(Position(93, 93, 7)), "103");
    EXPECT_EQ(events(), "onGameStart") << "a move raises nothing";
}

TEST_F(MapMessageTest, TileThingsAreAddedTransformedAndRemoved)
{
    useVersion(1098, {18});
    const Position position(100, 100, 7);
    parse("69 " + pos(100, 100, 7) + " " + u16(Ground) + " 00 ff");
    parse("6a " + pos(100, 100, 7) + " " + u16(Common));
    EXPECT_EQ(tileThings(position), "100 103");
    // 01 is the stack position of the thing to replace and 05 the count of the new one.
    parse("6b " + pos(100, 100, 7) + " 01 " + u16(Coins) + " 05");
    EXPECT_EQ(tileThings(position), "100 101");
    parse("6c " + pos(100, 100, 7) + " 00");
    // Removing the ground at position 0 moves the coins down into its place.
    EXPECT_EQ(tileThings(position), "101");
    LogCapture log;
    // Neither position holds a thing. Two logged errors show that the first one does not stop the
    // second message from being read.
    parse("6c " + pos(100, 100, 7) + " 05 6c " + pos(100, 100, 7) + " 06");
    parse("6b " + pos(100, 100, 7) + " 05 " + u16(Common));
    EXPECT_EQ(log.count("ERROR: ProtocolGame::parseTileRemoveThing: no thing"), 2);
    EXPECT_EQ(log.count("ERROR: ProtocolGame::parseTileTransformThing: no thing"), 1);
}

TEST_F(MapMessageTest, TheWorldLightRaisesOnlyAChangeAndTheTimeIsPassedOn)
{
    useVersion(1098, {18});
    // The first light is 64/215, its repeat raises nothing, and ff 0c is 255/12. ef carries hour
    // 12 and minute 30. Each light event also names the light it replaces.
    parse("82 40 d7 82 40 d7 82 ff 0c ef 0c 1e");
    EXPECT_EQ(g_map.getLight().intensity, 255);
    EXPECT_EQ(events(), "onGameStart|onWorldLightChange 64/215 0/215|onWorldLightChange 255/12 64/215|onChangeWorldTime 12 30");
}

TEST_F(MapMessageTest, RemovingAnEffectOfIdZeroWarnsAndChangesNothing)
{
    useVersion(1320, {18});
    LogCapture log;
    // The id takes one byte here. The refused message must still consume it, or the second one
    // would start at the wrong place.
    parse("84 " + pos(100, 100, 7) + " 00 84 " + pos(100, 100, 7) + " 01");
    EXPECT_EQ(log.count("WARNING: [ProtocolGame::parseRemoveMagicEffect] - Invalid effectId type 0"), 1);
    EXPECT_EQ(log.count("Unhandled"), 0);
}

// The map shader message switches the first map view to the named shader
// at once; with no view it is read and nothing else happens.
TEST_F(MapMessageTest, TheMapShaderSwitchesTheFirstViewWithoutFades)
{
    struct ShaderRecorder : MapListener
    {
        void setShader(const std::string& name, float fadeIn, float fadeOut) override
        {
            calls.push_back(fmt::format("{} {} {}", name, fadeIn, fadeOut));
        }
        std::vector<std::string> calls;
    };
    useVersion(1098, {});
    // The range message behind the shader message shows that the name was read to its end although
    // no view is there to take it.
    parse("37 " + str("invert") + " 33 12 0e");
    const auto first = std::make_shared<ShaderRecorder>();
    const auto second = std::make_shared<ShaderRecorder>();
    g_map.addMapView(first);
    g_map.addMapView(second);
    // An empty name reaches the view as well and is recorded as " 0 0".
    parse("37 " + str("invert") + " 37 " + str("") + " 33 12 0e");
    // The map is global, so the recorders are taken out again. The local pointers keep them
    // readable for the checks.
    g_map.removeMapView(first);
    g_map.removeMapView(second);
    EXPECT_EQ(first->calls, (std::vector<std::string>{"invert 0 0", " 0 0"}));
    EXPECT_TRUE(second->calls.empty());
    EXPECT_EQ(count("onMapChangeAwareRange 18 14"), 2) << events();
}

} // namespace
