#pragma once

#include <cstdint>

#include "world/thing.h"

// A projectile: flies in a straight line from one position to another,
// then a task on the dispatcher takes it off the map.
class Missile : public Thing
{
public:
    static MissilePtr create(uint16_t id);

    // Ids outside the missile types store 0.
    void setId(uint32_t id) override;
    bool isMissile() const override { return true; }
    ThingType* getThingType() const override;
    void draw(const Point& dest, bool drawThings, LightReceiver* lightView) override;

    // Starts the flight (or, onto its own tile, ends it at the next poll).
    void setPath(const Position& from, const Position& to);
    // Stores the direction and the patterns that show it.
    void setDirection(Kvn::Direction direction);

    Kvn::Direction getDirection() const { return m_direction; }
    uint8_t getDistance() const { return m_distance; }
    float getDuration() const { return m_duration; }
    // Destination minus source, in pixels once the flight started.
    Point getDelta() const { return Point(m_deltaX, m_deltaY); }
    uint8_t getPatternX() const { return m_numPatternX; }
    uint8_t getPatternY() const { return m_numPatternY; }

private:
    void scheduleRemoval(int delay);

    int32_t m_deltaX{0};
    int32_t m_deltaY{0};
    float m_duration{0};
    Kvn::Direction m_direction{Kvn::InvalidDirection};
    uint8_t m_distance{0};
};
