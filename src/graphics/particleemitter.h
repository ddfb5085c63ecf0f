#pragma once

#include <cstdint>

#include "graphics/declarations.h"
#include "kzml/declarations.h"
#include "stdext/geometry.h"

// Gives birth to bursts of particles of one type: after its delay, burst
// rate times a second, for its duration (forever when that is 0 or less).
class ParticleEmitter
{
public:
    // Throws "emitter didn't provide a valid particle type" when the node
    // names no particle type the manager knows.
    void load(const KZMLNodePtr& node);
    void update(float elapsedTime, ParticleSystem& system);
    bool hasFinished() const { return m_finished; }

private:
    void emitBurst(ParticleSystem& system) const;

    Point m_position;
    float m_duration{-1.0f};
    float m_delay{0.0f};
    float m_elapsedTime{0.0f};
    float m_burstRate{1.0f};
    int m_currentBurst{0};
    int m_burstCount{32};
    bool m_finished{false};
    bool m_active{false};
    ParticleTypePtr m_particleType;
};
