/*
 * Checks positions as plain values: their bounds, text and hash, the moves between floors, the
 * direction and angle from one to another, and their form as Lua tables. A default position,
 * (65535, 65535, 255), serves as the invalid one. The moves report failure by returning false and
 * leave the position as it was, so a caller must look at the result.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "lua/luacasttest.h"
#include "world/luapositioncasts.h"
#include "world/position.h"

namespace {

struct MapPositionCase
{
    Position position;
    bool onMap;
};

} // namespace

TEST(Position, MapBoundsEqualityHashAndText)
{
    // The allowed ranges are 0 to 65534 for x and y and 0 to 15 for z. The cases with an explicit
    // bad value break one bound each, which shows that the bounds are checked separately.
    const MapPositionCase cases[] = {{{0, 0, 0}, true},     {{65534, 65534, 15}, true}, {{65535, 10, 7}, false},
                                     {{10, 65535, 7}, false}, {{-1, 10, 7}, false},      {{10, 10, 16}, false},
                                     {Position(), false}};
    for (const auto& [position, onMap] : cases)
        EXPECT_EQ(position.isMapPosition(), onMap) << position.toString();
    EXPECT_EQ(Position(), Position(65535, 65535, 255));
    EXPECT_EQ(Position(1, 2, 3).toString(), "1,2,3");
    EXPECT_EQ(Position(-5, 0, 7).toString(), "-5,0,7");
    EXPECT_EQ(fmt::format("at {}", Position(100, 200, 7)), "at 100,200,7");
    // Fixed numbers make any change to the hash formula show up here.
    EXPECT_EQ(Position::Hasher()(Position(1, 2, 3)), 131107u);
    EXPECT_EQ(Position::Hasher()(Position(1, 2, 4)), 131108u);
    std::unordered_set<Position, Position::Hasher> set{{1, 2, 3}, {1, 2, 3}, {1, 2, 4}};
    EXPECT_EQ(set.size(), 2u);
}

TEST(Position, FloorAndPerspectiveMovesFailWithoutChange)
{
    Position top(10, 10, 0);
    EXPECT_FALSE(top.up());
    EXPECT_EQ(top.z, 0);
    Position bottom(10, 10, 15);
    EXPECT_FALSE(bottom.down());
    // Floors count upwards from 0 at the top, so three floors up from 15 is 12.
    EXPECT_TRUE(bottom.up(3));
    EXPECT_EQ(bottom.z, 12);

    // A move down in perspective takes 1 from x and y and adds 1 to z. With x at 0 it must fail as
    // a whole, although y and z alone would allow it.
    Position edge(0, 10, 7);
    EXPECT_FALSE(edge.perspectiveDown());
    EXPECT_EQ(edge, Position(0, 10, 7));
    Position deepest(10, 10, 15);
    EXPECT_FALSE(deepest.perspectiveDown());
    Position middle(10, 10, 7);
    EXPECT_TRUE(middle.perspectiveDown());
    EXPECT_EQ(middle, Position(9, 9, 8));
    EXPECT_TRUE(middle.perspectiveUp());
    EXPECT_EQ(middle, Position(10, 10, 7));
    Position high(10, 10, 0);
    EXPECT_FALSE(high.perspectiveUp());
}

TEST(Position, DirectionsAndAnglesBetweenPositions)
{
    const Position from(100, 100, 7);
    // North is the smaller y. Offsets off the axes go to the nearest of the eight directions: (2,
    // -1) rises about 27 degrees and counts as northeast, (3, -1) about 18 degrees and counts as
    // east. The same x and y give east, whatever the floor.
    const std::pair<Position, Kvn::Direction> cases[] = {
        {{101, 100, 7}, Kvn::East},      {{100, 99, 7}, Kvn::North},      {{99, 101, 7}, Kvn::SouthWest},
        {{101, 99, 7}, Kvn::NorthEast},  {{102, 99, 7}, Kvn::NorthEast},  {{103, 99, 7}, Kvn::East},
        {{100, 101, 7}, Kvn::South},     {{99, 100, 7}, Kvn::West},       {{99, 99, 7}, Kvn::NorthWest},
        {{101, 101, 7}, Kvn::SouthEast}, {{100, 100, 3}, Kvn::East}};
    for (const auto& [to, direction] : cases)
        EXPECT_EQ(getDirectionFromPos(from, to), direction) << to.toString();
    // Angles are in radians, anticlockwise from east, so south is 4.71 and not -1.57. That keeps
    // -1 free to mean another floor.
    EXPECT_EQ(getAngleFromPos(from, Position(100, 100, 6)), -1);
    EXPECT_DOUBLE_EQ(getAngleFromPos(from, Position(101, 100, 7)), 0);
    EXPECT_NEAR(getAngleFromPos(from, Position(100, 99, 7)), 1.5707963, 1e-6);
    EXPECT_NEAR(getAngleFromPos(from, Position(100, 101, 7)), 4.712389, 1e-6);
}

TEST_F(LuaValueCastTest, PositionsAreTablesAndTheInvalidOneIsNil)
{
    EXPECT_EQ(cast<Position>("{x = 100.9, y = -1, z = 7}"), Position(100, -1, 7));
    // Numeric text is converted, and z keeps its low eight bits: 300 - 256 = 44. Fractions are cut
    // off, as 100.9 gives 100 above.
    EXPECT_EQ(cast<Position>("{x = '12', y = 5, z = 300}"), Position(12, 5, 44));
    EXPECT_EQ(cast<Position>("{}"), Position(0, 0, 0));
    EXPECT_EQ(cast<Position>("nil"), std::nullopt);
    EXPECT_EQ(luaForm(Position()), "nil:nil");
    // Only the full default value becomes nil. This position is off the map too, yet its floor
    // differs, so it stays a table.
    EXPECT_EQ(luaForm(Position(65535, 65535, 7)), "{x=number:65535,y=number:65535,z=number:7}");
    EXPECT_EQ(luaForm(Position(0, 0, 0)), "{x=number:0,y=number:0,z=number:0}");
}
