/*
 * Reads affectors from their nodes and lets them change particle velocities. A subclass's load()
 * runs the base one first, which draws the timing, and then reads its own keys from the same node.
 * update() advances the affector's clock and switches it on after the delay; until then
 * updateParticle() does nothing. Only velocities are changed here, and the particles turn them
 * into movement in their own update.
 */
#include "graphics/particleaffector.h"

#include <cmath>

#include "graphics/particle.h"
#include "graphics/particlekeys.h"
#include "graphics/particletype.h"
#include "kzml/kzmlnode.h"

namespace
{
    // The ranges an affector draws its delay and duration from.
    struct AffectorTiming
    {
        // Without keys an affector has no delay and, its duration being negative, never finishes.
        ParticleRange delay{0.0f, 0.0f};
        ParticleRange duration{-1.0f, -1.0f};
    };

    // The pull of gravity before it becomes a vector.
    struct GravityPull
    {
        float angle{particleRadians(270.0f)};
        float gravity{9.8f};
    };
}

void ParticleAffector::load(const KZMLNodePtr& node)
{
    using Key = ParticleKey<AffectorTiming>;
    // The plain "delay" and "duration" keys set both ends of their range, which fixes the value;
    // the min and max keys set one end each.
    static const Key Keys[] = {
        {"delay", [](AffectorTiming& t, const KZMLNodePtr& n) { t.delay.min = t.delay.max = n->value<float>(); }},
        {"min-delay", [](AffectorTiming& t, const KZMLNodePtr& n) { t.delay.min = n->value<float>(); }},
        {"max-delay", [](AffectorTiming& t, const KZMLNodePtr& n) { t.delay.max = n->value<float>(); }},
        {"duration", [](AffectorTiming& t, const KZMLNodePtr& n) { t.duration.min = t.duration.max = n->value<float>(); }},
        {"min-duration", [](AffectorTiming& t, const KZMLNodePtr& n) { t.duration.min = n->value<float>(); }},
        {"max-duration", [](AffectorTiming& t, const KZMLNodePtr& n) { t.duration.max = n->value<float>(); }},
    };
    AffectorTiming timing;
    applyParticleKeys<AffectorTiming>(timing, node, Keys);
    // Drawn only after all keys are read, when both ends of the range are known.
    m_delay = timing.delay.draw();
    m_duration = timing.duration.draw();
}

void ParticleAffector::update(float elapsedTime)
{
    // With a delay of 1 and a duration of 2, the first update that starts at 3 seconds or later
    // finishes the affector.
    if (m_duration >= 0 && m_elapsedTime >= m_delay + m_duration) {
        m_finished = true;
        return;
    }
    // The comparison is strict and sees the time before this step, so even with no delay the first
    // update leaves the affector inactive.
    if (!m_active && m_elapsedTime > m_delay)
        m_active = true;
    m_elapsedTime += elapsedTime;
}

void GravityAffector::load(const KZMLNodePtr& node)
{
    ParticleAffector::load(node);
    using Key = ParticleKey<GravityPull>;
    static const Key Keys[] = {
        {"angle", [](GravityPull& p, const KZMLNodePtr& n) { p.angle = particleRadians(n->value<float>()); }},
        {"gravity", [](GravityPull& p, const KZMLNodePtr& n) { p.gravity = n->value<float>(); }},
    };
    // Angle and strength are collected first because the vector needs both, and either may come
    // from its default.
    GravityPull pull;
    applyParticleKeys<GravityPull>(pull, node, Keys);
    // The defaults, 270 degrees and 9.8, give about (0, -9.8). Velocities count y upwards, so this
    // pulls down the screen.
    m_pull = PointF(std::cos(pull.angle) * pull.gravity, std::sin(pull.angle) * pull.gravity);
}

void GravityAffector::updateParticle(Particle& particle, float elapsedTime) const
{
    if (!isActive())
        return;
    PointF velocity = particle.getVelocity();
    velocity.x += m_pull.x * elapsedTime;
    velocity.y += m_pull.y * elapsedTime;
    particle.setVelocity(velocity);
}

void AttractionAffector::load(const KZMLNodePtr& node)
{
    ParticleAffector::load(node);
    // Set before the keys are read, so a node without "acceleration" pulls with 32 rather than the
    // member's initial 0.
    m_acceleration = 32.0f;
    m_reduction = 0.0f;
    m_repelish = false;
    using Key = ParticleKey<AttractionAffector>;
    static const Key Keys[] = {
        {"position", [](AttractionAffector& a, const KZMLNodePtr& n) { a.m_position = n->value<Point>(); }},
        {"acceleration", [](AttractionAffector& a, const KZMLNodePtr& n) { a.m_acceleration = n->value<float>(); }},
        {"velocity-reduction-percent",
         [](AttractionAffector& a, const KZMLNodePtr& n) { a.m_reduction = n->value<float>(); }},
        {"repelish", [](AttractionAffector& a, const KZMLNodePtr& n) { a.m_repelish = n->value<bool>(); }},
    };
    applyParticleKeys<AttractionAffector>(*this, node, Keys);
}

void AttractionAffector::updateParticle(Particle& particle, float elapsedTime) const
{
    if (!isActive())
        return;
    const PointF& at = particle.getPosition();
    // Particle motion counts y upwards, so the y difference is reversed.
    const float dx = static_cast<float>(m_position.x) - at.x;
    const float dy = at.y - static_cast<float>(m_position.y);
    const float distance = std::sqrt(dx * dx + dy * dy);
    // A particle exactly on the point has no direction to be pulled in, and dividing by zero would
    // turn its velocity into NaN.
    if (distance == 0.0f)
        return;
    const float sign = m_repelish ? -1.0f : 1.0f;
    const PointF& velocity = particle.getVelocity();
    // Dividing by the distance leaves only the direction, so the pull is equally strong near and
    // far. From (0, 0) towards (30, 40) the direction is (0.6, -0.8); with acceleration 32 and a
    // step of 0.5 the velocity gains (9.6, -12.8).
    const float vx = velocity.x + dx / distance * m_acceleration * elapsedTime * sign;
    const float vy = velocity.y + dy / distance * m_acceleration * elapsedTime * sign;
    // The reduction comes after the pull and so weakens that as well. At 50 percent, a step of 0.1
    // takes off 5 percent.
    particle.setVelocity(PointF(vx - vx * m_reduction / 100 * elapsedTime, vy - vy * m_reduction / 100 * elapsedTime));
}
