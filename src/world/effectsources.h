#pragma once

#include <functional>

// What effects and missiles ask of the layers above the world: whether the
// application optimises effects now, and the client's opacities of effects
// and missiles. The application installs them at start; until then effects
// are not optimised and both draw opaque.
struct EffectSources
{
    std::function<bool()> optimisation;
    std::function<float()> effectAlpha;
    std::function<float()> missileAlpha;

    bool isOptimising() const { return optimisation && optimisation(); }
    float getEffectAlpha() const { return effectAlpha ? effectAlpha() : 1.0f; }
    float getMissileAlpha() const { return missileAlpha ? missileAlpha() : 1.0f; }
};

extern EffectSources& g_effectSources;
