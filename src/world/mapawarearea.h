#pragma once

#include <cstdint>

#include "world/map.h"

// The cells an aware range covers around a central position: those of the
// central floor inside the range, and those of other floors that the
// perspective diagonal brings into it. Built once for a sweep over many
// tiles, so the test of one cell is a few comparisons.
class MapAwareArea
{
public:
    // Without a floor window every floor the diagonal reaches counts.
    MapAwareArea(const Position& central, const AwareRange& range, bool floorWindow, uint8_t floorFrom,
                 uint8_t floorTo, uint8_t maxZ)
        : m_minX(int64_t{central.x} - range.left), m_maxX(int64_t{central.x} + range.right),
          m_minY(int64_t{central.y} - range.top), m_maxY(int64_t{central.y} + range.bottom), m_centralZ(central.z),
          m_floorFrom(floorWindow ? floorFrom : 0), m_floorTo(floorWindow ? floorTo : 255), m_maxZ(maxZ)
    {
    }

    bool contains(const Position& position) const
    {
        if (position.z < m_floorFrom || position.z > m_floorTo)
            return false;
        const int floors = int{position.z} - m_centralZ; // deeper floors are positive
        if (floors != 0 && !reachesCentralFloor(position, floors))
            return false;
        // One cell along the diagonal a floor: down-right from a higher
        // floor, up-left from a deeper one.
        const int64_t x = int64_t{position.x} + floors;
        const int64_t y = int64_t{position.y} + floors;
        return x >= m_minX && x <= m_maxX && y >= m_minY && y <= m_maxY;
    }

private:
    // The floor-by-floor walk stops where Position's perspective moves
    // fail: a cell off the plane's span of 0..65535 or a floor off the map.
    bool reachesCentralFloor(const Position& position, int floors) const
    {
        constexpr int64_t Span = 65535;
        const int64_t x = position.x;
        const int64_t y = position.y;
        if (floors > 0)
            return position.z - 1 <= m_maxZ && x >= -1 && y >= -1 && x + floors <= Span && y + floors <= Span;
        return m_centralZ <= m_maxZ && x + floors >= 0 && y + floors >= 0 && x <= Span + 1 && y <= Span + 1;
    }

    int64_t m_minX;
    int64_t m_maxX;
    int64_t m_minY;
    int64_t m_maxY;
    int m_centralZ;
    uint8_t m_floorFrom;
    uint8_t m_floorTo;
    uint8_t m_maxZ;
};
