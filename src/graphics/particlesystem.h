#pragma once

#include <cstdint>
#include <memory>
#include <string>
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
    // The most live particles of a system and the most births of one step:
    // a description's huge burst count or rate would otherwise stall the
    // logic thread and take all memory. Bursts without room are dropped.
    static constexpr size_t MaxParticles = 20000;
    static constexpr size_t MaxBirthsPerStep = 10000;

    // Starts at the clock's present time.
    ParticleSystem();

    void load(const KZMLNodePtr& node);
    // Runs the steps due since the last update, carrying the remainder over.
    void update();
    void render() const;
    void addParticle(Particle particle)
    {
        m_particles.push_back(std::move(particle));
        ++m_birthsThisStep;
    }
    // Whether one more particle may be born in this step; the first refusal
    // is logged with the effect's name.
    bool hasRoomForParticle();
    // The effect the log names.
    void setEffectName(std::string name) { m_effectName = std::move(name); }
    // No particles and no emitters were left at an update that was due.
    bool hasFinished() const { return m_finished; }

    const std::vector<Particle>& getParticles() const { return m_particles; }
    size_t getEmitterCount() const { return m_emitters.size(); }
    size_t getAffectorCount() const { return m_affectors.size(); }

private:
    void step();

    bool m_finished{false};
    bool m_boundLogged{false};
    size_t m_birthsThisStep{0};
    std::string m_effectName;
    // Clock time simulated so far, in whole microseconds: float seconds of
    // the clock would lose a step's precision after a day and a half.
    int64_t m_lastUpdateMicros;
    // Finished entries leave in order during the walk of a step.
    std::vector<Particle> m_particles;
    std::vector<ParticleEmitter> m_emitters;
    std::vector<std::unique_ptr<ParticleAffector>> m_affectors;
};
