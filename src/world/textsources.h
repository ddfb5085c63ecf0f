#pragma once

#include <functional>

// What map texts ask of the application above the world: whether texts
// are drawn at all, whether it optimises now (optimising on, below 58
// frames a second and the cap not below the rate), and the scales of
// animated texts, static texts and creature information. The program
// installs them at start; until then texts are drawn, not optimised, at
// scale 1.
struct TextSources
{
    std::function<bool()> drawingTexts;
    std::function<bool()> optimisation;
    std::function<float()> animatedTextScale;
    std::function<float()> staticTextScale;
    std::function<float()> creatureInformationScale;

    bool isDrawingTexts() const { return !drawingTexts || drawingTexts(); }
    bool isOptimising() const { return optimisation && optimisation(); }
    float getAnimatedTextScale() const { return animatedTextScale ? animatedTextScale() : 1.0f; }
    float getStaticTextScale() const { return staticTextScale ? staticTextScale() : 1.0f; }
    float getCreatureInformationScale() const { return creatureInformationScale ? creatureInformationScale() : 1.0f; }
};

extern TextSources& g_textSources;
