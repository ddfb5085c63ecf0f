/*
 * Checks missiles on their own and in flight on the map. Setting a path derives direction, sprite
 * pattern, distance and duration from its two ends, and the map later uses that duration to decide
 * when the missile leaves its floor. The path therefore has to be set before the missile is added.
 * The flight tests move time on and watch the floor's own missile list.
 */
#include <cmath>

#include "effecttest.h"

using MissileTest = EffectTest;

namespace {
std::pair<int, int> patterns(const Missile& missile)
{
    return {missile.getPatternX(), missile.getPatternY()};
}
} // namespace

TEST_F(MissileTest, StoresZeroForAnIdOutsideTheTypes)
{
    const auto missile = Missile::create(effecttypes::Arrow);
    EXPECT_TRUE(missile->isMissile());
    EXPECT_FALSE(missile->isEffect());
    EXPECT_EQ(missile->getId(), effecttypes::Arrow);
    EXPECT_EQ(missile->getThingType()->getCategory(), ThingCategoryMissile);
    // The count itself is one past the last valid id, the nearest value that must be refused.
    missile->setId(effecttypes::MissileCount);
    EXPECT_EQ(missile->getId(), 0u);
}

TEST_F(MissileTest, APathGivesDirectionPatternDistanceAndDuration)
{
    struct Case
    {
        int dx, dy;
        Kvn::Direction direction;
        int patternX, patternY, distance;
    };
    // Each direction owns a sector of 45 degrees: (5, 2) is 21.8 degrees off east and stays East,
    // while (5, -3) at 31 degrees becomes NorthEast. Pattern x runs 0, 1, 2 from west to east and
    // y likewise from north to south. The distance is cut to whole tiles, so (5, -3) with 5.83
    // gives 5.
    const Case cases[] = {
        {4, 3, Kvn::SouthEast, 2, 2, 5},  {1, 0, Kvn::East, 2, 1, 1},        {0, -1, Kvn::North, 1, 0, 1},
        {-1, 0, Kvn::West, 0, 1, 1},      {0, 1, Kvn::South, 1, 2, 1},       {3, -3, Kvn::NorthEast, 2, 0, 4},
        {-2, 2, Kvn::SouthWest, 0, 2, 2}, {-5, -4, Kvn::NorthWest, 0, 0, 6}, {5, 2, Kvn::East, 2, 1, 5},
        {5, -3, Kvn::NorthEast, 2, 0, 5}, {-2, -5, Kvn::North, 1, 0, 5},
    };
    const Position from(100, 100, 7);
    for (const Case& c : cases) {
        const auto missile = Missile::create(effecttypes::Arrow);
        missile->setPath(from, Position(100 + c.dx, 100 + c.dy, 7));
        // The duration uses the uncut length: for (4, 3) it is sqrt(5) * 150, about 335.4 ms.
        const double distance = std::hypot(c.dx, c.dy);
        EXPECT_EQ(missile->getDirection(), c.direction) << c.dx << "," << c.dy;
        EXPECT_EQ(patterns(*missile), std::make_pair(c.patternX, c.patternY)) << c.dx << "," << c.dy;
        EXPECT_EQ(missile->getDistance(), c.distance) << c.dx << "," << c.dy;
        EXPECT_FLOAT_EQ(missile->getDuration(), static_cast<float>(std::sqrt(distance) * 2 * 75));
        EXPECT_EQ(missile->getDelta(), Point(c.dx * 32, c.dy * 32));
        EXPECT_EQ(missile->getPosition(), from);
    }
}

TEST_F(MissileTest, ADirectionOutsideTheEightShowsTheMiddlePattern)
{
    const auto missile = Missile::create(effecttypes::Arrow);
    EXPECT_EQ(missile->getDirection(), Kvn::InvalidDirection);
    missile->setDirection(Kvn::InvalidDirection);
    EXPECT_EQ(patterns(*missile), std::make_pair(1, 1));

    // A path without length has no direction and takes no time.
    missile->setPath(Position(100, 100, 7), Position(100, 100, 7));
    EXPECT_EQ(missile->getDuration(), 0.0f);
    EXPECT_EQ(missile->getDirection(), Kvn::InvalidDirection);
}

TEST_F(MissileTest, AMissileLeavesItsFloorWhenItsFlightEnds)
{
    // A reference to the live list, so later checks see additions and removals.
    const auto& missiles = g_map.getFloors().at(7).missiles;
    const auto missile = Missile::create(effecttypes::Arrow);
    missile->setPath(Position(100, 100, 7), Position(104, 103, 7));
    g_map.addThing(missile, Position(100, 100, 7));
    EXPECT_EQ(missiles, std::vector<MissilePtr>{missile});
    // sqrt(5) x 2 x 75 ms.
    at(334);
    EXPECT_EQ(missiles.size(), 1u);
    // The flight lasts 335.4 ms and the missile is already gone at 335, so the fraction does not
    // delay its removal.
    at(335);
    EXPECT_TRUE(missiles.empty());
    EXPECT_FALSE(g_map.removeThing(missile));

    const auto other = Missile::create(effecttypes::Arrow);
    other->setPath(Position(100, 100, 7), Position(101, 100, 7));
    g_map.addThing(other, Position(100, 100, 7));
    // A missile can be taken off before its flight ends. The second removal finds nothing and
    // reports false.
    EXPECT_TRUE(g_map.removeThing(other));
    EXPECT_FALSE(g_map.removeThing(other));
}

TEST_F(MissileTest, AMissileOntoItsOwnTileLeavesAtTheNextPoll)
{
    const auto& missiles = g_map.getFloors().at(7).missiles;
    const auto missile = Missile::create(effecttypes::Arrow);
    missile->setPath(Position(100, 100, 7), Position(100, 100, 7));
    g_map.addThing(missile, Position(100, 100, 7));
    // Even with a duration of 0 the missile is on the floor until the dispatcher runs.
    EXPECT_EQ(missiles.size(), 1u);
    g_dispatcher.poll();
    EXPECT_TRUE(missiles.empty());
}
