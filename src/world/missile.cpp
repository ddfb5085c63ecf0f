/*
 * Animates a projectile by elapsed time alone. setPath fixes the direction, the pixel delta and
 * the duration, starts the timer and schedules the removal from the map; draw then turns the
 * elapsed share of the duration into an offset from the source tile. The position stays at the
 * source for the whole flight, and no step updates the missile in between.
 */
#include "world/missile.h"

#include <array>
#include <cmath>
#include <numbers>

#include "events/eventdispatcher.h"
#include "features/gameconfig.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/shadermanager.h"
#include "things/thingtypemanager.h"
#include "world/effectsources.h"
#include "world/map.h"

namespace {

// The flight directions of the 45-degree sectors, counter-clockwise from
// East (the sector around 0 degrees).
constexpr std::array<Kvn::Direction, 8> SectorDirections = {Kvn::East, Kvn::NorthEast, Kvn::North, Kvn::NorthWest,
                                                            Kvn::West, Kvn::SouthWest, Kvn::South, Kvn::SouthEast};

// Adding half a sector centres each sector on its direction, and the modulo folds the last half
// sector back to East: 350 gives 372.5 / 45, so 8 and then 0. The angle must not be negative, or
// the index could be too; setPath adds a full turn for that.
Kvn::Direction directionOfAngle(double degrees)
{
    const int sector = static_cast<int>(std::floor((degrees + 22.5) / 45.0)) % 8;
    return SectorDirections[sector];
}

} // namespace

MissilePtr Missile::create(uint16_t id)
{
    auto missile = std::make_shared<Missile>();
    missile->setId(id);
    return missile;
}

void Missile::setId(uint32_t id)
{
    // The range check runs on the full 32 bits, before the cast could wrap a large id onto a valid
    // one.
    m_id = id > 0 && id < g_things.getThingTypes(ThingCategoryMissile).size() ? static_cast<uint16_t>(id) : 0;
}

ThingType* Missile::getThingType() const
{
    return g_things.getThingType(m_id, ThingCategoryMissile).get();
}

void Missile::setPath(const Position& from, const Position& to)
{
    m_position = from;
    m_deltaX = int32_t(to.x) - from.x;
    m_deltaY = int32_t(to.y) - from.y;
    // No flight is set up here, so on a new missile the duration stays 0, which draw treats as a
    // finished flight.
    if (from == to) {
        scheduleRemoval(0);
        return;
    }

    // Map y grows southwards, so the y difference is taken the other way round: a target one tile
    // north gives 90 degrees.
    double angle = std::atan2(double(from.y) - to.y, double(to.x) - from.x);
    if (angle < 0)
        angle += 2 * std::numbers::pi;
    setDirection(directionOfAngle(angle * 180.0 / std::numbers::pi));

    // Must come before the deltas turn into pixels below, since the distance is in tiles. The
    // duration grows with its square root: at 50 ticks per frame, 4 tiles take 200 ms and 16 tiles
    // take 400 ms.
    const double distance = std::sqrt(double(m_deltaX) * m_deltaX + double(m_deltaY) * m_deltaY);
    m_duration = static_cast<float>(std::sqrt(distance) * 2 * g_gameConfig.getMissileTicksPerFrame());
    m_deltaX *= g_gameConfig.getSpriteSize();
    m_deltaY *= g_gameConfig.getSpriteSize();
    m_animationTimer.restart();
    m_distance = static_cast<uint8_t>(distance);
    scheduleRemoval(static_cast<int>(m_duration));
}

// shared_from_this needs a shared pointer that already owns the missile, as create provides.
void Missile::scheduleRemoval(int delay)
{
    // The task holds the missile: it lives until it is off the map.
    auto remove = [self = std::static_pointer_cast<Missile>(shared_from_this())] { g_map.removeThing(self); };
    if (delay == 0)
        g_dispatcher.addEvent(std::move(remove));
    else
        g_dispatcher.scheduleEvent(std::move(remove), delay);
}

void Missile::setDirection(Kvn::Direction direction)
{
    // Indexed by the numeric value of the direction, so the order must match the enum. Values past
    // the table get the middle cell {1, 1}, which no direction in it uses.
    static constexpr std::array<std::pair<uint8_t, uint8_t>, 8> Patterns = {
        {{1, 0}, {2, 1}, {1, 2}, {0, 1}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}};
    m_direction = direction;
    const auto [x, y] = direction < Patterns.size() ? Patterns[direction] : std::pair<uint8_t, uint8_t>{1, 1};
    m_numPatternX = x;
    m_numPatternY = y;
}

void Missile::draw(const Point& dest, bool drawThings, LightReceiver* lightView)
{
    if (!canDraw(Color::white) || isOwnerHidden())
        return;
    ThingType* type = getThingType();
    if (!type || type->isNull() || type->getAnimationPhases() == 0)
        return;

    // Not capped: a missile drawn late flies on past its destination.
    const float done = m_duration > 0 ? m_animationTimer.ticksElapsed() / m_duration : 1.0f;
    const bool onMap = g_drawPool.getCurrentType() == DrawPoolType::MAP;
    if (onMap) {
        g_drawPool.setDrawOrder(3);
        const float alpha = g_effectSources.getMissileAlpha();
        if (drawThings && alpha < 1.0f)
            g_drawPool.setOpacity(alpha, true);
    }
    if (drawThings && m_shaderId != 0)
        g_drawPool.setShaderProgram(g_shaders.getShaderById(m_shaderId), true);
    const float scale = g_drawPool.getScaleFactor();
    // Truncated to whole unscaled pixels first, then scaled: a delta of 96 at 0.4 of the flight
    // gives 38, and 19 at scale 0.5.
    const Point offset(static_cast<int>(static_cast<int>(m_deltaX * done) * scale),
                       static_cast<int>(static_cast<int>(m_deltaY * done) * scale));
    type->draw(dest + offset, 0, m_numPatternX, m_numPatternY, 0, 0, Color::white, drawThings, lightView);
    if (onMap)
        g_drawPool.resetDrawOrder();
}
