#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/particle.h"
#include "graphics/particleaffector.h"
#include "graphics/particleemitter.h"
#include "kzml/declarations.h"

// One "System" of an effect: its emitters, its affectors and the live
// particles, simulated in fixed steps of the program clock.
class ParticleSystem
{
public:
    static constexpr int64_t StepMicros = 16600;
    static constexpr float StepSeconds = static_cast<float>(StepMicros) / 1'000'000.0f;
    // The most steps one update runs: after a stall of the clock the
    // system drops the time beyond them instead of simulating it all in
    // one frame.
    static constexpr int MaxCatchUpSteps = 15;

    // Starts at the clock's present time.
    ParticleSystem();

    void load(const KZMLNodePtr& node);
    // Runs the steps due since the last update, carrying the remainder over.
    void update();
    void render() const;
    void addParticle(Particle particle) { m_particles.push_back(std::move(particle)); }
    // No particles and no emitters were left at an update that was due.
    bool hasFinished() const { return m_finished; }

    const std::vector<Particle>& getParticles() const { return m_particles; }
    size_t getEmitterCount() const { return m_emitters.size(); }
    size_t getAffectorCount() const { return m_affectors.size(); }

private:
    void step();

    bool m_finished{false};
    // Clock time simulated so far, in whole microseconds: float seconds of
    // the clock would lose a step's precision after a day and a half.
    int64_t m_lastUpdateMicros;
    // Finished entries leave in order during the walk of a step.
    std::vector<Particle> m_particles;
    std::vector<ParticleEmitter> m_emitters;
    std::vector<std::unique_ptr<ParticleAffector>> m_affectors;
};
