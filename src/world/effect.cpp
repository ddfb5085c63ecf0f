/*
 * Runs a magic effect from its placing on a tile to its removal. Setting the position stores its
 * patterns; onAppear then fixes the duration, restarts the timer and schedules the removal; draw
 * takes the phase from that same timer. When two effects meet, waitFor reads the older one's timer
 * and duration and may set a start delay, which draw waits out. The id has to be set before the
 * position and before onAppear, since both take their numbers from the type.
 */
#include "world/effect.h"

#include <algorithm>

#include "core/logger.h"
#include "events/eventdispatcher.h"
#include "features/gameconfig.h"
#include "features/gamefeatures.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/shadermanager.h"
#include "things/framephaseanimation.h"
#include "things/thingtypemanager.h"
#include "world/effectsources.h"
#include "world/map.h"

namespace {

// A remainder in 0..count - 1 also for a negative dividend.
int wrap(int64_t value, int count)
{
    // For -1 and a count of 4: -1 % 4 is -1, and (-1 + 4) % 4 is 3. The count must not be 0.
    return static_cast<int>((value % count + count) % count);
}
} // namespace

EffectPtr Effect::create(uint16_t id)
{
    auto effect = std::make_shared<Effect>();
    effect->setId(id);
    return effect;
}

void Effect::setId(uint32_t id)
{
    if (id > 0 && id < g_things.getThingTypes(ThingCategoryEffect).size())
        m_id = static_cast<uint16_t>(id);
}

ThingType* Effect::getThingType() const
{
    return g_things.getThingType(m_id, ThingCategoryEffect).get();
}

uint16_t Effect::ticksPerFrame() const
{
    const uint16_t ticks = g_gameConfig.getEffectTicksPerFrame();
    // With 75 configured ticks, SlowEffectId gets 300 per frame and the others 75.
    return m_id == SlowEffectId ? static_cast<uint16_t>(ticks * 4) : ticks;
}

void Effect::setPosition(const Position& position, uint8_t stackPos)
{
    if (m_id == 0)
        return;
    Thing::setPosition(position, stackPos);
    const int patternsX = getNumPatternX();
    const int patternsY = getNumPatternY();
    // Tested before wrap, which divides by these counts. The position is already stored by now, so
    // the effect keeps its place but its old patterns.
    if (patternsX == 0 || patternsY == 0) {
        g_logger.warning("Failed to send magic effect {}. No sprites declared.", m_id);
        return;
    }
    // These follow the absolute map position and serve the getters; draw takes its own pair from
    // drawPatterns.
    m_numPatternX = static_cast<uint8_t>(wrap(position.x, patternsX));
    m_numPatternY = static_cast<uint8_t>(wrap(position.y, patternsY));
}

void Effect::onAppear()
{
    ThingType* type = getThingType();
    if (!type)
        return;
    const FramePhaseAnimation* animator =
        g_gameFeatures.getFeature(GameFeatures::FeatureFrameAnimator) ? type->getIdleAnimator() : nullptr;
    if (animator) {
        m_duration = static_cast<uint16_t>(animator->getTotalDuration());
        // The flag is raised here but not lowered, so an effect made permanent beforehand stays so
        // whatever its loop type.
        if (animator->getLoopType() == 0 || animator->getLoopType() == -1)
            m_permanent = true;
    } else {
        // Also a type without an animator (one of a single phase) under
        // animators: it is never drawn, and must not stay on its tile.
        m_duration = static_cast<uint16_t>(ticksPerFrame() * type->getAnimationPhases());
    }
    // Restarted before the permanent check, because permanent effects are timed by it as well.
    m_animationTimer.restart();
    if (m_permanent)
        return;
    // The task holds the effect: it lives until it is off the map.
    g_dispatcher.scheduleEvent(
        [self = std::static_pointer_cast<Effect>(shared_from_this())] { g_map.removeThing(self); }, m_duration);
}

bool Effect::waitFor(const Effect& older)
{
    const int64_t elapsed = older.getElapsed();
    uint16_t shortest = g_gameConfig.getEffectTicksPerFrame();
    const ThingType* type = getThingType();
    // The shortest phase is the one with the smallest lower bound; without phase durations the
    // configured ticks stand in for it.
    if (const FramePhaseAnimation* animator = type ? type->getIdleAnimator() : nullptr) {
        const auto& durations = animator->getDurations();
        if (!durations.empty())
            shortest = std::min_element(durations.begin(), durations.end(), [](const auto& a, const auto& b) {
                           return a.min < b.min;
                       })->min;
    }
    // The older effect must have shown more than a third of the phases: 9 phases of 100 ms ask for
    // more than 3 * 100 = 300 ms. Types of fewer than 3 phases count one.
    const uint8_t thirds = std::max<uint8_t>(static_cast<uint8_t>(getAnimationPhases() / 3), 1);
    const auto minimum = static_cast<uint16_t>(thirds * shortest);
    if (elapsed <= minimum)
        return false;
    // An older effect of 900 ms that has run for 310 gives 900 / 1.5 - 310 = 290 ms of delay when
    // optimising. Otherwise 900 / 3 - 310 is negative and the delay is 0.
    const double divisor = g_effectSources.isOptimising() ? 1.5 : 3;
    const int64_t delay = static_cast<int64_t>(older.getDuration() / divisor) - elapsed;
    m_startDelay = static_cast<uint16_t>(std::max<int64_t>(0, delay));
    return true;
}

std::pair<int, int> Effect::drawPatterns(const Position& position, const Position& centre, int patternsX, int patternsY)
{
    const int64_t dx = int64_t(position.x) - centre.x;
    const int64_t dy = int64_t(position.y) - centre.y;
    if (g_gameFeatures.getFeature(GameFeatures::FeatureEffectPatternsByOffset))
        return {wrap(dx, patternsX), wrap(dy, patternsY)};
    // The older clients mirror x; the index wraps into the type's range
    // where the mirror of a wide type would fall below 0.
    const uint32_t r = static_cast<uint32_t>(dx) % static_cast<uint32_t>(patternsX);
    // With 4 patterns, dx 0, 1, 2, 3 give x 1, 0, 3, 2. Negative offsets pass through 2^32 first,
    // so with 3 patterns a dy of -1 gives 0, where wrap would give 2.
    return {wrap(1 - int64_t(r), patternsX),
            static_cast<int>(static_cast<uint32_t>(dy) % static_cast<uint32_t>(patternsY))};
}

void Effect::draw(const Point& dest, bool drawThings, LightReceiver* lightView)
{
    if (!canDraw(Color::white) || isOwnerHidden())
        return;
    if (m_animationTimer.ticksElapsed() < m_startDelay)
        return;
    ThingType* type = getThingType();
    if (!type || type->isNull() || type->getAnimationPhases() == 0)
        return;

    int phase = 0;
    if (m_animate) {
        if (g_gameFeatures.getFeature(GameFeatures::FeatureFrameAnimator)) {
            const FramePhaseAnimation* animator = type->getIdleAnimator();
            if (!animator)
                return;
            phase = animator->getPhaseAt(m_animationTimer, 1.0f);
        } else {
            // The phase stops at the last one instead of looping: with 8 phases of 75 ms, 700 ms
            // gives 9, held at 7.
            const int64_t ticks = std::max<int64_t>(ticksPerFrame(), 1);
            phase = static_cast<int>(
                std::min<int64_t>(type->getAnimationPhases() - 1, m_animationTimer.ticksElapsed() / ticks));
        }
    }
    // Raised to 1 because drawPatterns divides by both counts.
    const int patternsX = std::max(type->getNumPatternX(), 1);
    const int patternsY = std::max(type->getNumPatternY(), 1);
    const auto [x, y] = drawPatterns(m_position, g_map.getCentralPosition(), patternsX, patternsY);

    if (drawThings && g_drawPool.getCurrentType() == DrawPoolType::MAP) {
        const float alpha = g_effectSources.getEffectAlpha();
        if (alpha < 1.0f)
            g_drawPool.setOpacity(alpha, true);
    }
    if (drawThings && m_shaderId != 0)
        g_drawPool.setShaderProgram(g_shaders.getShaderById(m_shaderId), true);
    type->draw(dest, 0, x, y, 0, phase, Color::white, drawThings, lightView);
}
