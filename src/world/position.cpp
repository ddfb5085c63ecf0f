/*
 * Steps a map position between floors and neighbouring squares, and turns the vector between two
 * positions into an angle or a compass direction. The floor moves work out the new value first and
 * store it only when it passes the checks, so a refused move leaves the position as it was.
 * getDirectionFromPos builds on getAngleFromPos; both look at x and y alone and ignore the floor.
 */
#include "world/position.h"

#include <cmath>

#include "features/gameconfig.h"

namespace {

constexpr int32_t MapSize = 65535;

// The floor byte after a move, when it lies in 0.."max-z".
bool moveFloor(uint8_t& z, int delta)
{
    const auto floor = static_cast<uint8_t>(z + delta);
    // One floor above 0 wraps to 255, whose high bit is set, so the move is refused.
    if ((floor & 0x80) != 0 || floor > g_gameConfig.getMapMaxZ())
        return false;
    z = floor;
    return true;
}

bool withinMapSpan(int64_t coordinate)
{
    // A negative coordinate turns into a huge unsigned one (-1 becomes 4294967295), so one
    // comparison covers both ends. 65535 itself passes here, though isMapPosition excludes it.
    return static_cast<uint32_t>(coordinate) <= static_cast<uint32_t>(MapSize);
}

} // namespace

bool Position::isMapPosition() const
{
    return x >= 0 && y >= 0 && x < MapSize && y < MapSize && z <= g_gameConfig.getMapMaxZ();
}

bool Position::up(int n)
{
    return moveFloor(z, -n);
}

bool Position::down(int n)
{
    return moveFloor(z, n);
}

bool Position::perspectiveDown(int n)
{
    return movePerspective(n);
}

bool Position::perspectiveUp(int n)
{
    return movePerspective(-n);
}

// d floors deeper (d < 0: higher) and d cells up and left, when the cell
// stays within the map's span and the floor within 0.."max-z".
bool Position::movePerspective(int d)
{
    // Widened to 64 bits so that the subtraction cannot overflow. With d = 1, (100, 200, 7)
    // becomes (99, 199, 8).
    const int64_t nx = int64_t{x} - d;
    const int64_t ny = int64_t{y} - d;
    const auto floor = static_cast<int8_t>(z + d);
    if (!withinMapSpan(nx) || !withinMapSpan(ny) || floor < 0 || floor > g_gameConfig.getMapMaxZ())
        return false;
    x = static_cast<int32_t>(nx);
    y = static_cast<int32_t>(ny);
    z = static_cast<uint8_t>(floor);
    return true;
}

std::string Position::toString() const
{
    return fmt::format("{},{},{}", x, y, z);
}

double getAngleFromPos(const Position& from, const Position& to)
{
    const int dx = to.x - from.x;
    const int dy = to.y - from.y;
    if (dx == 0 && dy == 0)
        return -1;
    // y grows south, so dy is negated to make north a positive angle: from (10, 10) to (10, 9)
    // gives pi/2.
    double angle = std::atan2(-static_cast<double>(dy), static_cast<double>(dx));
    if (angle < 0)
        angle += static_cast<double>(6.2831854820251465f);
    return angle;
}

// Works on its own copy and checks no bounds: west of x = 0 is x = -1.
Position positionTowards(Position position, Kvn::Direction direction)
{
    switch (direction) {
        case Kvn::North: --position.y; break;
        case Kvn::East: ++position.x; break;
        case Kvn::South: ++position.y; break;
        case Kvn::West: --position.x; break;
        case Kvn::NorthEast: ++position.x, --position.y; break;
        case Kvn::SouthEast: ++position.x, ++position.y; break;
        case Kvn::SouthWest: --position.x, ++position.y; break;
        case Kvn::NorthWest: --position.x, --position.y; break;
        default: break;
    }
    return position;
}

Kvn::Direction getDirectionFromPos(const Position& from, const Position& to)
{
    // 180/pi computed in single precision, as the sector bounds expect.
    const float toDegrees = 180.0f / static_cast<float>(std::acos(-1.0));
    const double degrees = getAngleFromPos(from, to) * static_cast<double>(toDegrees);
    // East straddles zero and so needs two ranges; each later test relies on the earlier ones
    // having failed. Equal x and y give -1 radian, about -57 degrees, and so East.
    if (degrees >= 337.5 || degrees < 22.5)
        return Kvn::East;
    if (degrees < 67.5)
        return Kvn::NorthEast;
    if (degrees < 112.5)
        return Kvn::North;
    if (degrees < 157.5)
        return Kvn::NorthWest;
    if (degrees < 202.5)
        return Kvn::West;
    if (degrees < 247.5)
        return Kvn::SouthWest;
    if (degrees < 292.5)
        return Kvn::South;
    if (degrees < 337.5)
        return Kvn::SouthEast;
    return Kvn::InvalidDirection;
}
