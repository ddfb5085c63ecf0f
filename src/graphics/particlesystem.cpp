/*
 * Simulates one particle system in fixed steps of 16.6 ms, however unevenly update is called. load
 * fills the emitters and affectors from a description node; update turns elapsed clock time into
 * whole steps; each step runs emitters, then affectors, then particles, so a particle born in a
 * step is already moved in it. Emitters are handed the system itself and add their particles to
 * it, within the bounds that hasRoomForParticle checks.
 */
#include "graphics/particlesystem.h"

#include <algorithm>

#include "core/clock.h"
#include "core/logger.h"
#include "graphics/drawpoolmanager.h"
#include "kzml/kzmlnode.h"

namespace
{
    // Removes the finished entries and runs `update` on the others, in
    // order, keeping the order of the survivors. Entries appended by
    // `update` itself are not visited.
    template<typename T, typename Finished, typename Update>
    void walk(std::vector<T>& list, Finished finished, Update update)
    {
        // kept is the slot for the next survivor. With A, B, C and B finished, C moves into slot
        // 1, kept ends at 2 and slot 2 is erased.
        size_t kept = 0;
        const size_t count = list.size();
        for (size_t i = 0; i < count; ++i) {
            if (finished(list[i]))
                continue;
            if (kept != i)
                list[kept] = std::move(list[i]);
            update(list[kept]);
            ++kept;
        }
        // Erasing stops at the old count, not at the end, so entries appended during the walk stay
        // behind the survivors.
        list.erase(list.begin() + static_cast<ptrdiff_t>(kept), list.begin() + static_cast<ptrdiff_t>(count));
    }
}

// Starting from zero would make the first update see the clock's whole running time as due.
ParticleSystem::ParticleSystem() : m_lastUpdateMicros(g_clock.micros()) {}

void ParticleSystem::load(const KZMLNodePtr& node)
{
    for (const KZMLNodePtr& child : node->children()) {
        const std::string_view tag = child->tag();
        if (tag == "Emitter") {
            ParticleEmitter emitter;
            emitter.load(child);
            m_emitters.push_back(std::move(emitter));
            continue;
        }
        std::unique_ptr<ParticleAffector> affector;
        if (tag == "GravityAffector")
            affector = std::make_unique<GravityAffector>();
        else if (tag == "AttractionAffector")
            affector = std::make_unique<AttractionAffector>();
        if (affector) {
            affector->load(child);
            m_affectors.push_back(std::move(affector));
        }
    }
}

void ParticleSystem::update()
{
    const int64_t now = g_clock.micros();
    const int64_t elapsed = now - m_lastUpdateMicros;
    // m_lastUpdateMicros stays as it is here, so short intervals add up until a step is due.
    if (elapsed < StepMicros)
        return;
    if (m_particles.empty() && m_emitters.empty()) {
        m_finished = true;
        return;
    }
    // The part of a step left over waits for the next update.
    m_lastUpdateMicros = now - elapsed % StepMicros;
    // After 40000 microseconds two steps run and 6800 are carried over. After a full second 60
    // steps are due but 15 run; the other 45 are lost, because m_lastUpdateMicros has already
    // moved past them.
    const int64_t steps = std::min<int64_t>(elapsed / StepMicros, MaxCatchUpSteps);
    for (int64_t i = 0; i < steps; ++i)
        step();
    g_drawPool.repaint(DrawPoolType::FOREGROUND);
}

bool ParticleSystem::hasRoomForParticle()
{
    if (m_particles.size() < MaxParticles && m_birthsThisStep < MaxBirthsPerStep)
        return true;
    // The flag is never reset, so a system logs this once however many births it refuses.
    if (!m_boundLogged) {
        m_boundLogged = true;
        g_logger.warning("Particle effect '{}' bursts past {} live particles or {} births a step: the particles "
                         "beyond are not made",
                         m_effectName, MaxParticles, MaxBirthsPerStep);
    }
    return false;
}

void ParticleSystem::step()
{
    // Must be cleared before the emitters run, since the births they cause count against this
    // step's limit.
    m_birthsThisStep = 0;
    walk(m_emitters, [](const ParticleEmitter& e) { return e.hasFinished(); },
         [this](ParticleEmitter& e) { e.update(StepSeconds, *this); });
    walk(m_affectors, [](const auto& a) { return a->hasFinished(); },
         [](const auto& a) { a->update(StepSeconds); });
    walk(m_particles, [](const Particle& p) { return p.hasFinished(); },
         [this](Particle& p) {
             // Finished affectors have already left in the walk above, so particles meet only
             // those still running.
             for (const auto& affector : m_affectors)
                 affector->updateParticle(p, StepSeconds);
             p.update(StepSeconds);
         });
}

void ParticleSystem::render() const
{
    for (const Particle& particle : m_particles)
        particle.render();
}
