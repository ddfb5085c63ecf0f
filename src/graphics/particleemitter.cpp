/*
 * Decides when bursts of particles are due and creates them. load() reads the settings and insists
 * on a particle type; update() turns the time since the delay into a number of bursts and calls
 * emitBurst() until it has caught up. emitBurst() draws each particle's values from the ranges of
 * the type and hands the particle to the system. The system's room limits both the bursts and the
 * particles within one.
 */
#include "graphics/particleemitter.h"

#include <cmath>
#include <stdexcept>

#include "graphics/particle.h"
#include "graphics/particlekeys.h"
#include "graphics/particlemanager.h"
#include "graphics/particlesystem.h"
#include "graphics/particletype.h"
#include "kzml/kzmlnode.h"

void ParticleEmitter::load(const KZMLNodePtr& node)
{
    using Key = ParticleKey<ParticleEmitter>;
    static const Key Keys[] = {
        {"position", [](ParticleEmitter& e, const KZMLNodePtr& n) { e.m_position = n->value<Point>(); }},
        {"duration", [](ParticleEmitter& e, const KZMLNodePtr& n) { e.m_duration = n->value<float>(); }},
        {"delay", [](ParticleEmitter& e, const KZMLNodePtr& n) { e.m_delay = n->value<float>(); }},
        {"burst-rate", [](ParticleEmitter& e, const KZMLNodePtr& n) { e.m_burstRate = n->value<float>(); }},
        {"burst-count", [](ParticleEmitter& e, const KZMLNodePtr& n) { e.m_burstCount = n->value<int>(); }},
        {"particle-type",
         [](ParticleEmitter& e, const KZMLNodePtr& n) { e.m_particleType = g_particles.getParticleType(std::string(n->value())); }},
    };
    applyParticleKeys<ParticleEmitter>(*this, node, Keys);
    // Catches a missing "particle-type" key as well as a lookup that gave no type. emitBurst()
    // dereferences the type without checking, so loading must not succeed without it.
    if (!m_particleType)
        throw std::runtime_error("emitter didn't provide a valid particle type");
}

void ParticleEmitter::update(float elapsedTime, ParticleSystem& system)
{
    m_elapsedTime += elapsedTime;
    // A duration of zero or less never ends the emitter. The time already includes this step, so
    // the step that reaches the end emits nothing.
    if (m_duration > 0 && m_elapsedTime >= m_delay + m_duration) {
        m_finished = true;
        return;
    }
    if (!m_active) {
        if (m_elapsedTime <= m_delay)
            return;
        m_active = true;
    }
    // The first burst in the step the delay passes, then one every 1 / rate.
    const int nextBurst = truncateToInt(std::floor((m_elapsedTime - m_delay) * m_burstRate) + 1);
    // With a delay of 1, a rate of 4 and 1.6 seconds elapsed, 0.6 * 4 = 2.4 is floored to 2 and
    // raised to 3, so three bursts should have happened. A long step emits several at once to
    // catch up.
    for (; m_currentBurst < nextBurst; ++m_currentBurst) {
        if (!system.hasRoomForParticle()) {
            // Bursts due without room are dropped, not kept for later steps.
            m_currentBurst = nextBurst;
            break;
        }
        emitBurst(system);
    }
}

void ParticleEmitter::emitBurst(ParticleSystem& system) const
{
    const ParticleType& type = *m_particleType;
    // The offset is cut to whole pixels and added to a position that counts y downwards, so a
    // quarter turn puts the birth point below the emitter, whereas the same velocity angle sends
    // particles up.
    const float radius = type.getPositionRadius().draw();
    const float angle = type.getPositionAngle().draw();
    // One birth point serves the whole burst.
    const PointF birthPoint(static_cast<float>(m_position.x + truncateToInt(radius * std::cos(angle))),
                            static_cast<float>(m_position.y + truncateToInt(radius * std::sin(angle))));
    const auto scaled = [](const Size& size, float factor) {
        return Size(truncateToInt(factor * size.width()), truncateToInt(factor * size.height()));
    };
    // Room is asked for again before each particle, so a burst can end partway. A count of zero or
    // less emits nothing.
    for (int i = 0; i < m_burstCount && system.hasRoomForParticle(); ++i) {
        ParticleBirth birth;
        birth.position = birthPoint;
        birth.duration = type.getDuration().draw();
        // Speed and direction are drawn separately for each particle and then joined into a
        // vector, as are the two parts of the acceleration.
        const float speed = type.getVelocity().draw();
        const float direction = type.getVelocityAngle().draw();
        birth.velocity = PointF(speed * std::cos(direction), speed * std::sin(direction));
        const float magnitude = type.getAcceleration().draw();
        const float accelerationDirection = type.getAccelerationAngle().draw();
        birth.acceleration =
            PointF(magnitude * std::cos(accelerationDirection), magnitude * std::sin(accelerationDirection));
        // One multiplier scales both sizes, so a particle drawn larger also ends larger. A factor
        // of 1.5 turns 5 pixels into 7, since the half is cut off.
        const float multiplier = type.getSizeMultiplier().draw();
        birth.startSize = scaled(type.getStartSize(), multiplier);
        birth.finalSize = scaled(type.getFinalSize(), multiplier);
        system.addParticle(Particle(type, birth));
    }
}
