/*
 * Moves a creature smoothly from tile to tile, animates its feet and runs its jumps. walk records
 * a step and starts nextWalkUpdate, which calls updateWalk and schedules itself again until
 * terminateWalk clears m_walking. updateWalk turns elapsed time into walked pixels, then refreshes
 * the animation, the offset and the tile the creature is drawn on; the tile depends on the offset,
 * so it comes after it. getStepDuration fills the cached durations that the other methods read.
 * The scheduled callbacks hold a shared pointer, which keeps the creature alive while they wait.
 */
#include <algorithm>
#include <cmath>

#include "core/clock.h"
#include "events/eventdispatcher.h"
#include "features/gameconfig.h"
#include "features/gamefeatures.h"
#include "world/creature.h"
#include "world/creaturewalkvalues.h"
#include "world/localplayer.h"
#include "world/map.h"
#include "world/tile.h"

namespace {

constexpr uint16_t DefaultGroundSpeed = 150;
constexpr uint16_t MaxWalkUpdateInterval = 16;

int spriteSize() { return g_gameConfig.getSpriteSize(); }

TilePtr findTile(const Position& position) { return g_map.getTile(position); }

} // namespace

bool Creature::hasSpeedFormula() const { return g_creatureWalkValues.hasSpeedFormula(); }

uint16_t Creature::getStepDuration(bool ignoreDiagonal, Kvn::Direction direction)
{
    // A speed of 0 must not reach the division below. The cached durations stay as they were.
    if (m_speed == 0)
        return 0;

    // Without a direction the target of the last step counts, otherwise the neighbour on that
    // side. A default position, as before a first step, stands for the creature's own tile.
    Position target = direction == Kvn::InvalidDirection ? m_lastStepTo : positionTowards(m_position, direction);
    if (target == Position())
        target = m_position;
    const TilePtr tile = findTile(target);
    // A tile without ground counts as a tile of the default speed (the
    // tile's own 100 is for the path finder).
    const int tileSpeed = tile && tile->getGround() ? tile->getGroundSpeed() : 0;
    const uint16_t groundSpeed = tileSpeed > 0 ? static_cast<uint16_t>(tileSpeed) : DefaultGroundSpeed;

    // The durations are recomputed when one of these two values changes. A new beat, formula or
    // client version does not refresh them by itself.
    if (groundSpeed != m_cachedGroundSpeed || m_speed != m_cachedSpeed) {
        m_cachedGroundSpeed = groundSpeed;
        m_cachedSpeed = m_speed;
        // A formula speed not computed yet (the coefficients came after the
        // speed) falls back to the server's speed.
        const uint32_t speed = hasSpeedFormula() && m_formulaSpeed != 0 ? m_formulaSpeed : m_speed;
        // Ground speed 150 and speed 220 give 681 ms. The largest product, 65535 * 1000, still
        // fits 32 bits.
        uint32_t interval = groundSpeed * 1000u / speed;
        const bool newFormula = g_gameConfig.isForcingNewWalkingFormula();
        const uint32_t beat = g_creatureWalkValues.serverBeat;
        // Rounds up to whole server beats: 681 ms at a beat of 50 becomes 50 * (730 / 50) = 700.
        if ((newFormula || g_gameFeatures.getClientVersion() >= 860) && beat > 0)
            interval = beat * ((interval + beat - 1) / beat);
        m_stepDuration = static_cast<uint16_t>(std::min<uint32_t>(interval, 65535));
        // With 32-pixel sprites, 700 ms come to 21 ms per pixel and are capped at 16, while a step
        // of 320 ms updates every 10 ms.
        m_walkUpdateInterval = static_cast<uint16_t>(std::min<uint32_t>(interval / spriteSize(), MaxWalkUpdateInterval));
        double factor = 2.0;
        if (g_gameFeatures.getClientVersion() > 810 || newFormula)
            factor = isPlayer() ? g_gameConfig.getPlayerDiagonalWalkSpeed() : g_gameConfig.getCreatureDiagonalWalkSpeed();
        m_diagonalStepDuration = static_cast<uint16_t>(std::clamp(interval * factor, 0.0, 65535.0));
    }
    uint32_t duration = ignoreDiagonal || !isDiagonalStep() ? m_stepDuration : m_diagonalStepDuration;
    // The followed local player waits a little longer per step shown ahead.
    if (m_cameraFollowing && isLocalPlayer()) {
        // This goes into the returned value and not into the cached durations: 10 ms for no step
        // or one step ahead, 30 ms for three.
        const size_t ahead = static_cast<const LocalPlayer*>(this)->getPredictedStepCount();
        duration += 10 * std::max<uint32_t>(static_cast<uint32_t>(ahead), 1);
    }
    return static_cast<uint16_t>(std::min<uint32_t>(duration, 65535));
}

// Measured against the straight duration, on a diagonal too, and not capped: it exceeds 1 once
// that time has passed.
float Creature::getStepProgress() const
{
    return m_stepDuration == 0 ? 1.f : static_cast<float>(m_walkTimer.ticksElapsed()) / m_stepDuration;
}

// Turns negative once the step is overdue.
float Creature::getStepTicksLeft() const
{
    const uint16_t duration = isDiagonalStep() ? m_diagonalStepDuration : m_stepDuration;
    return static_cast<float>(duration - m_walkTimer.ticksElapsed());
}

// The step's target, direction and timer are all stored before nextWalkUpdate, which reads them at
// once. Equal positions are no step and leave a running one alone.
void Creature::walk(const Position& oldPosition, const Position& newPosition)
{
    if (oldPosition == newPosition)
        return;
    const Kvn::Direction direction = getDirectionFromPos(oldPosition, newPosition);
    m_lastStepDirection = direction;
    m_lastStepFrom = oldPosition;
    m_lastStepTo = newPosition;
    setDirection(direction);
    m_walking = true;
    m_walkTimer.restart();
    m_walkedPixels = 0;
    m_walkTurnDirection = Kvn::InvalidDirection;
    // The pending event of the previous step would put the creature into its standing frame in the
    // middle of this one.
    if (m_walkFinishEvent) {
        m_walkFinishEvent->cancel();
        m_walkFinishEvent = nullptr;
    }
    nextWalkUpdate();
}

void Creature::stopWalk()
{
    if (m_walking)
        terminateWalk();
}

void Creature::nextWalkUpdate()
{
    // Keeps a single update pending. walk can arrive while an earlier update still waits, and two
    // chains would then run side by side.
    if (m_walkUpdateEvent) {
        m_walkUpdateEvent->cancel();
        m_walkUpdateEvent = nullptr;
    }
    updateWalk();
    onWalking();
    if (!m_walking)
        return;
    const auto self = asCreature();
    auto next = [self] {
        // Cleared first because this event is the one now running, and nextWalkUpdate would
        // otherwise cancel it.
        self->m_walkUpdateEvent = nullptr;
        self->nextWalkUpdate();
    };
    // A followed creature steps on every logic turn; once no time passed
    // since its last update (as while the dispatcher runs its last events
    // at shut-down) it waits a millisecond, or it would post itself for ever.
    const int64_t now = g_clock.millis();
    if (m_cameraFollowing && now != m_walkUpdateMillis)
        m_walkUpdateEvent = g_dispatcher.addEvent(std::move(next));
    else
        m_walkUpdateEvent = g_dispatcher.scheduleEvent(std::move(next), m_cameraFollowing ? 1 : m_walkUpdateInterval);
    m_walkUpdateMillis = now;
}

void Creature::updateWalk()
{
    const int size = spriteSize();
    // At 640 ms per step and 32 pixels a pixel takes 20 ms, so 100 ms make 5 pixels. The diagonal
    // is ignored, so a diagonal step crosses its tile in the time of a straight one.
    const float millisPerPixel = getStepDuration(true) / static_cast<float>(size);
    // A step of no time (speed 0) is done at once.
    const int pixels = millisPerPixel > 0
        ? static_cast<int>(std::min<float>(m_walkTimer.ticksElapsed() / millisPerPixel, size))
        : size;
    // The count does not fall within a step: when a lower speed yields fewer pixels, the creature
    // holds its place instead of sliding back.
    m_walkedPixels = static_cast<uint8_t>(std::max<int>(m_walkedPixels, pixels));

    const Point oldOffset = m_walkOffset;
    updateWalkAnimation();
    updateWalkOffset(m_walkedPixels);
    updateWalkingTile();
    if (m_cameraFollowing && m_walkOffset != oldOffset)
        g_map.notifyCameraMove(m_walkOffset);

    // This comes last, because terminateWalk clears the pixels, offset and tile that the calls
    // above work with.
    if (m_walkedPixels == size)
        terminateWalk();
}

void Creature::updateWalkAnimation()
{
    if (m_outfit.getCategory() != ThingCategoryCreature)
        return;
    const ThingType* type = isMounted() ? getMountThingType() : getThingType();
    int phases = type ? type->getAnimationPhases() : 0;
    const bool newAnimation = g_gameFeatures.getFeature(GameFeatures::FeatureNewWalkAnimation);
    // Takes the standing frame off the count, so a type with three phases alternates between 1 and
    // 2.
    if (!newAnimation && phases > 2)
        --phases;
    if (phases == 0)
        return;
    // This can hold on a diagonal step, whose pixels are done in the straight time while its own
    // longer duration still runs.
    if (m_walkTimer.ticksElapsed() < getStepDuration() && m_walkedPixels == spriteSize()) {
        m_walkAnimationPhase = 0;
        return;
    }

    int minimum = 20;
    const int maximum = phases > 2 ? 80 : 205;
    int divisor = phases;
    if (newAnimation && phases > 2) {
        minimum = 30;
        divisor = static_cast<int>(phases / 1.5);
    }
    const int stepTime = m_staticWalkSpeed != 0 ? m_staticWalkSpeed : isDiagonalStep() ? m_diagonalStepDuration : m_stepDuration;
    // Two walking frames on a 500 ms step would get 250 ms each and are cut to 205. With the new
    // animation, eight phases have a divisor of 5, get 100 ms and are cut to 80.
    const int frameTime = std::clamp(stepTime / std::max(divisor, 1), minimum, maximum);
    if (m_footTimer.ticksElapsed() >= frameTime) {
        // Phases run from 1 up to the count and back to 1, as 0 is the standing frame. walk leaves
        // m_footTimer alone, so the gait carries on across consecutive steps.
        m_walkAnimationPhase = m_walkAnimationPhase >= phases ? 1 : m_walkAnimationPhase + 1;
        m_footTimer.restart();
    }
}

// The offset is relative to the new tile, so it starts a full tile back and shrinks to 0: going
// north with 8 of 32 pixels walked, y is 24.
void Creature::updateWalkOffset(int pixels)
{
    const int size = spriteSize();
    m_walkOffset = {};
    // This takes the facing and not m_lastStepDirection, so a turn during a step has to wait in
    // m_walkTurnDirection until terminateWalk, or the offset would jump to another side.
    const Kvn::Direction d = m_direction;
    if (d == Kvn::North || d == Kvn::NorthEast || d == Kvn::NorthWest)
        m_walkOffset.y = size - pixels;
    else if (d == Kvn::South || d == Kvn::SouthEast || d == Kvn::SouthWest)
        m_walkOffset.y = pixels - size;
    if (d == Kvn::East || d == Kvn::NorthEast || d == Kvn::SouthEast)
        m_walkOffset.x = pixels - size;
    else if (d == Kvn::West || d == Kvn::SouthWest || d == Kvn::NorthWest)
        m_walkOffset.x = size - pixels;
}

void Creature::updateWalkingTile()
{
    const int size = spriteSize();
    const bool noDisplacement = g_gameFeatures.getFeature(GameFeatures::FeatureSignedDisplacement);
    // The sprite's bottom right pixel within the 3 by 3 block, whose middle cell starts at size.
    // Stepping east with 32-pixel sprites and displacement 8, an offset of -24 gives 31, still the
    // old tile, and -23 gives 32, the new one.
    const int px = 2 * size - 1 + m_walkOffset.x - (noDisplacement ? 0 : getDisplacementX());
    const int py = 2 * size - 1 + m_walkOffset.y - (noDisplacement ? 0 : getDisplacementY());

    TilePtr tile;
    // The cells of the 3 x 3 block around the creature's tile do not
    // overlap: at most one holds the point. A step the local player shows
    // ahead of the server ends on its predicted tile.
    const Position at = getPosition();
    // The bounds are checked before the division, because -5 / 32 is 0 and would pass for the
    // first cell.
    if (at.isMapPosition() && px >= 0 && py >= 0 && px < 3 * size && py < 3 * size) {
        const Position cell(at.x + px / size - 1, at.y + py / size - 1, at.z);
        tile = g_map.ensureTile(cell);
    }
    if (tile == m_walkingTile)
        return;
    const auto self = asCreature();
    // The creature leaves the old tile before it joins the new one, so this method keeps it on one
    // tile at most.
    if (m_walkingTile)
        m_walkingTile->removeWalkingCreature(self);
    if (tile) {
        tile->addWalkingCreature(self);
        if (m_cameraFollowing)
            g_map.notifyTileChange(tile->getPosition(), self, TileChange::Cleaned);
    }
    m_walkingTile = tile;
}

// Ends a step, complete or cut short by stopWalk, and clears its update event, walking tile and
// offset. The animation phase is left to the finish event, which walk cancels if another step
// follows within a server beat.
void Creature::terminateWalk()
{
    if (m_walkUpdateEvent) {
        m_walkUpdateEvent->cancel();
        m_walkUpdateEvent = nullptr;
    }
    if (m_walkTurnDirection != Kvn::InvalidDirection) {
        setDirection(m_walkTurnDirection);
        m_walkTurnDirection = Kvn::InvalidDirection;
    }
    if (m_walkingTile) {
        m_walkingTile->removeWalkingCreature(asCreature());
        m_walkingTile = nullptr;
    }
    m_walkedPixels = 0;
    m_walkOffset = {};
    m_walking = false;

    const auto self = asCreature();
    if (m_walkFinishEvent)
        m_walkFinishEvent->cancel();
    // Consecutive steps animate without a standing frame between them.
    m_walkFinishEvent = g_dispatcher.scheduleEvent(
        [self] {
            self->m_walkAnimationPhase = 0;
            self->m_walkFinishEvent = nullptr;
        },
        g_creatureWalkValues.serverBeat);
}

int Creature::getDrawElevation() const
{
    if (!m_walkingTile) {
        const TilePtr tile = findTile(m_position);
        return tile ? tile->getDrawElevation() : 0;
    }
    const int elevation = m_walkingTile->getDrawElevation();
    if (!g_gameFeatures.getFeature(GameFeatures::FeatureElevationInterpolation))
        return elevation;
    const uint16_t duration = isDiagonalStep() ? m_diagonalStepDuration : m_stepDuration;
    const float progress =
        duration == 0 ? 1.f : std::clamp(static_cast<float>(m_walkTimer.ticksElapsed()) / duration, 0.f, 1.f);
    // Between elevations 0 and 8, half the step gives 4. If a tile is missing or both are level,
    // the walking tile's own value is used.
    const TilePtr from = findTile(m_lastStepFrom);
    const TilePtr to = findTile(m_lastStepTo);
    if (!from || !to || from->getDrawElevation() == to->getDrawElevation())
        return elevation;
    const int e1 = from->getDrawElevation();
    const int e2 = to->getDrawElevation();
    return static_cast<int>(e1 + (e2 - e1) * progress);
}

void Creature::setStaticWalking(uint16_t speed)
{
    if (!canDraw())
        return;
    // Walking on the spot shares m_walkUpdateEvent with real steps, so starting or stopping it
    // drops a pending step update, and a new step ends it in turn.
    if (m_walkUpdateEvent) {
        m_walkUpdateEvent->cancel();
        m_walkUpdateEvent = nullptr;
    }
    m_staticWalkSpeed = speed;
    if (speed == 0) {
        m_walkAnimationPhase = 0;
        return;
    }
    // The cycle ends itself once it is the creature's last holder.
    const auto self = asCreature();
    // The callback has to cancel its own event, which does not exist until cycleEvent returns, so
    // it reaches it through this handle. The pointer is weak, or the event would own itself.
    const auto handle = std::make_shared<std::weak_ptr<ScheduledEvent>>();
    const int interval = std::min(speed / spriteSize(), int{MaxWalkUpdateInterval});
    auto event = g_dispatcher.cycleEvent(
        [self, handle] {
            if (self.use_count() == 1) {
                if (const auto running = handle->lock())
                    running->cancel();
                self->m_walkUpdateEvent = nullptr;
                return;
            }
            self->updateWalkAnimation();
        },
        interval);
    *handle = event;
    m_walkUpdateEvent = event;
}

void Creature::jump(int height, int duration)
{
    // A jump is ignored while the offset shows another one under way.
    if (!m_jumpOffset.isNull())
        return;
    m_jumpTimer.restart();
    m_jumpHeight = static_cast<float>(height);
    m_jumpDuration = static_cast<float>(duration);
    updateJump();
}

void Creature::updateJump()
{
    const float t = static_cast<float>(m_jumpTimer.ticksElapsed());
    // A jump of no height or time has no parabola: it is over at once.
    if (t >= m_jumpDuration || m_jumpHeight <= 0) {
        m_jumpOffset = {};
        return;
    }
    const float height = m_jumpHeight;
    const float duration = m_jumpDuration;
    // A parabola that is 0 at both ends: height 16 over 400 ms gives 12 at 100 ms and 16 at 200
    // ms.
    const float a = -4 * height / (duration * duration);
    const float b = 4 * height / duration;
    const float y = a * t * t + b * t;
    m_jumpOffset = {y, y};
    if (m_cameraFollowing)
        g_map.notifyCameraMove(m_walkOffset);

    // The next update falls when the rounded height reaches its next pixel.
    const int half = static_cast<int>(duration * 0.5f);
    // 1 while rising and -1 while falling, which selects the side of the parabola to solve for.
    int sign = t < half ? 1 : t > half ? -1 : 0;
    float next = t;
    for (int k = 1; k <= 2; ++k) {
        // Solves for the time of the next whole height. With height 16 over 400 ms, the step from
        // t = 0 to height 1 falls at 6 ms. If rounding gives t again, the second round tries one
        // pixel further. A height above the peak has its root held at 0, which yields the time of
        // the peak.
        const float v = std::round(y) + k * sign;
        next = std::round((sign * std::sqrt(std::max(0.f, 4 * a * v + b * b)) - b) / (2 * a));
        sign = next < half ? 1 : next > half ? -1 : sign;
        if (next != t)
            break;
    }
    const auto self = asCreature();
    // Waits at least 1 ms, so the jump goes on even when no later time was found.
    g_dispatcher.scheduleEvent([self] { self->updateJump(); }, std::max(1, static_cast<int32_t>(next - t)));
}
