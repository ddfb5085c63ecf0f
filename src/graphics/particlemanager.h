#pragma once

#include <string>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "graphics/declarations.h"

// The particle descriptions ("kzps" files) and the running effects. Keeps
// effect and particle types by name, makes running effects of a type and
// advances them once per logic turn. Logic thread.
class ParticleManager
{
public:
    using EffectTypes = absl::flat_hash_map<std::string, ParticleEffectTypePtr>;

    // The file, or the file with the extension "kzps"; false (logged) when
    // it does not read whole. Types read before a failing node stay.
    bool importParticle(std::string file);
    // A running effect of the type, in the list poll() advances; null
    // (logged) when it cannot be made.
    ParticleEffectPtr createEffect(const std::string& name);
    // True when the effect was in the list.
    bool removeEffect(const ParticleEffectPtr& effect);
    // Once per logic turn: drops finished effects and advances the others.
    void poll();
    void terminate();

    const EffectTypes& getEffectsTypes() const { return m_effectsTypes; }
    // Null when there is no such type.
    ParticleTypePtr getParticleType(const std::string& name) const;
    const std::vector<ParticleEffectPtr>& getEffects() const { return m_effects; }

private:
    std::vector<ParticleEffectPtr> m_effects;
    EffectTypes m_effectsTypes;
    absl::flat_hash_map<std::string, ParticleTypePtr> m_particleTypes;
};

extern ParticleManager& g_particles;
