/*
 * Picks a decoration's phase, either from one of its type's animators or straight from the frame
 * clock.
 */
#include "world/decorationphase.h"

#include <algorithm>
#include <cmath>

#include "core/clock.h"
#include "things/framephaseanimation.h"
#include "things/thingtype.h"

std::optional<int> animatorPhase(const ThingType& type, Timer& timer, float speed)
{
    if (FramePhaseAnimation* idle = type.getIdleAnimator())
        return idle->getPhaseAt(timer, speed);
    if (type.isAnimateAlways()) {
        if (FramePhaseAnimation* moving = type.getAnimator())
            return moving->getPhaseAt(timer, speed);
    }
    return std::nullopt;
}

int clockCyclePhase(int phases, float speed)
{
    // 8 phases at speed 1 last 125 ms each, at speed 2 63 ms. The minimum of 1 keeps the divisions
    // below from dividing by 0.
    const int ticks = std::max(1, static_cast<int>(std::lround(1000.0 / phases / speed)));
    return static_cast<int>((g_clock.millis() % (static_cast<int64_t>(phases) * ticks)) / ticks);
}
