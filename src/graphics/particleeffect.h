#pragma once

#include <vector>

#include "graphics/declarations.h"

// A running effect: one particle system per "System" node of its type.
// It ends when its last system has finished.
class ParticleEffect
{
public:
    // Throws "effect type not found" for an empty type, and whatever its
    // systems' nodes throw.
    void load(const ParticleEffectTypePtr& type);
    void update();
    void render() const;
    bool hasFinished() const { return m_systems.empty(); }

    const ParticleEffectTypePtr& getEffectType() const { return m_effectType; }
    const std::vector<ParticleSystemPtr>& getSystems() const { return m_systems; }

private:
    std::vector<ParticleSystemPtr> m_systems;
    ParticleEffectTypePtr m_effectType;
};
