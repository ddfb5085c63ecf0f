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
    // Effects go above the tile's things: asked for, or optimising for a
    // low frame rate (forcing alone does not count).
    std::function<bool()> effectsOnTop;

    bool isOptimising() const { return optimisation && optimisation(); }
    bool isDrawingEffectsOnTop() const { return effectsOnTop && effectsOnTop(); }
    float getEffectAlpha() const { return effectAlpha ? effectAlpha() : 1.0f; }
    float getMissileAlpha() const { return missileAlpha ? missileAlpha() : 1.0f; }
};

extern EffectSources& g_effectSources;
