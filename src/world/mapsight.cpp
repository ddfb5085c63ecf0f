#include "world/map.h"

#include <cstdlib>

#include "world/tile.h"

bool Map::isLookPossible(const Position& position) const
{
    const TilePtr& tile = getTile(position);
    return tile && tile->isLookPossible();
}

bool Map::isSightClear(const Position& from, const Position& to) const
{
    // Off the map no cell is known, and a walk toward one could run for
    // billions of steps.
    if (!from.isMapPosition() || !to.isMapPosition())
        return false;
    if (from == to)
        return true;
    // The walk runs on the higher floor, from the higher position.
    const Position& start = to.z < from.z ? to : from;
    const Position& end = to.z < from.z ? from : to;

    const int32_t stepX = end.x > start.x ? 1 : (end.x < start.x ? -1 : 0);
    const int32_t stepY = end.y > start.y ? 1 : (end.y < start.y ? -1 : 0);
    // The line through both cells: offLine is 0 on it. In 64 bits, as
    // products of far cells overflow 32.
    const int64_t dx = start.x - end.x;
    const int64_t dy = end.y - start.y;
    const int64_t c = end.y * dx + end.x * dy;
    const auto offLine = [&](int64_t x, int64_t y) { return std::abs(y * dx + x * dy - c); };

    int32_t x = start.x;
    int32_t y = start.y;
    while (x != end.x || y != end.y) {
        const int32_t nextX = x + stepX;
        const int32_t nextY = y + stepY;
        const int64_t errX = offLine(nextX, y);
        const int64_t errY = offLine(x, nextY);
        const int64_t errDiagonal = offLine(nextX, nextY);
        if (y != end.y && (x == end.x || errX > errY || errX > errDiagonal))
            y = nextY;
        if (x != end.x && (y == end.y || errY > errX || errY > errDiagonal))
            x = nextX;
        const TilePtr& tile = getTile(Position(x, y, start.z));
        if (tile && tile->hasFlag(TileFlagBlockProjectile))
            return false;
    }

    // Looking down: nothing may lie on the floors between at the end cell.
    for (int z = start.z; z < end.z; ++z) {
        const TilePtr& tile = getTile(Position(end.x, end.y, static_cast<uint8_t>(z)));
        if (tile && !tile->isEmpty())
            return false;
    }
    return true;
}
