/*
 * Keeps the session's one set of step-timing values and turns server speeds into formula speeds.
 */
#include "world/creaturewalkvalues.h"

#include <algorithm>
#include <cmath>

#include "core/global.h"
#include "features/gamefeatures.h"

namespace {
Global<CreatureWalkValues> s_creatureWalkValues;
}
CreatureWalkValues& g_creatureWalkValues = s_creatureWalkValues.object;

bool CreatureWalkValues::hasSpeedFormula() const
{
    return g_gameFeatures.getFeature(GameFeatures::FeatureSpeedFormula) && speedA != 0 && speedB != 0 &&
           speedC != 0;
}

uint16_t CreatureWalkValues::formulaSpeed(uint16_t speed) const
{
    // The doubled speed wraps at 16 bits: 40000 gives 80000 - 65536 = 14464.
    const double x = static_cast<uint16_t>(speed * 2);
    // The negated comparison also catches a NaN coefficient, which would pass a plain x <=
    // -speedB.
    if (!(x > -speedB))
        return 1;
    const double value = std::floor(speedA * std::log(x / 2 + speedB) + speedC + 0.5);
    // NaN and infinities fall outside every clamp: they give 1.
    if (!std::isfinite(value))
        return 1;
    return static_cast<uint16_t>(std::clamp(value, 1.0, 65535.0));
}
