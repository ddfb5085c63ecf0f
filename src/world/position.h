#pragma once

#include <cstdint>
#include <string>

#include <fmt/format.h>

namespace Kvn
{
    enum Direction : uint8_t
    {
        North = 0,
        East,
        South,
        West,
        NorthEast,
        SouthEast,
        SouthWest,
        NorthWest,
        InvalidDirection
    };
}

// One map cell: a column x (growing east), a row y (growing south) and a
// floor z (0 the highest). The default is the invalid position.
class Position
{
public:
    constexpr Position() = default;
    constexpr Position(int32_t x, int32_t y, uint8_t z) : x(x), y(y), z(z) {}

    // Within the map: 0 <= x, y < 65535 and z up to the configured "max-z".
    bool isMapPosition() const;

    // Move the floor by n when the new floor lies in 0.."max-z".
    bool up(int n = 1);
    bool down(int n = 1);
    // The cell n floors deeper (or higher) drawn at the same screen spot.
    bool perspectiveDown(int n = 1);
    bool perspectiveUp(int n = 1);

    // "x,y,z" in decimal.
    std::string toString() const;

    constexpr bool operator==(const Position& other) const = default;

private:
    bool movePerspective(int d);

public:
    struct Hasher
    {
        size_t operator()(const Position& p) const
        {
            // ((x * 8192 + y) * 16 + z) in wrapping 32-bit arithmetic, widened with its sign.
            const uint32_t h = (static_cast<uint32_t>(p.x) * 8192u + static_cast<uint32_t>(p.y)) * 16u + p.z;
            return static_cast<size_t>(static_cast<int64_t>(static_cast<int32_t>(h)));
        }
    };

    int32_t x{65535};
    int32_t y{65535};
    uint8_t z{255};
};

// The position one square away towards a direction; another value: the same.
Position positionTowards(Position position, Kvn::Direction direction);
// The compass sector of the vector from one position to another.
Kvn::Direction getDirectionFromPos(const Position& from, const Position& to);
// Its angle in radians, [0, 2pi), or -1 when x and y are the same.
double getAngleFromPos(const Position& from, const Position& to);

template<>
struct fmt::formatter<Position> : fmt::formatter<std::string>
{
    auto format(const Position& position, format_context& ctx) const
    {
        return fmt::formatter<std::string>::format(position.toString(), ctx);
    }
};
