#include "graphics/particleaffector.h"

#include <cmath>

#include "graphics/particle.h"
#include "graphics/particletype.h"
#include "kzml/kzmlnode.h"

void ParticleAffector::load(const KZMLNodePtr& node)
{
    ParticleRange delay{0.0f, 0.0f};
    ParticleRange duration{-1.0f, -1.0f};
    for (const KZMLNodePtr& child : node->children()) {
        const std::string& key = child->tag();
        if (key == "delay")
            delay.min = delay.max = child->value<float>();
        else if (key == "min-delay")
            delay.min = child->value<float>();
        else if (key == "max-delay")
            delay.max = child->value<float>();
        else if (key == "duration")
            duration.min = duration.max = child->value<float>();
        else if (key == "min-duration")
            duration.min = child->value<float>();
        else if (key == "max-duration")
            duration.max = child->value<float>();
    }
    m_delay = delay.draw();
    m_duration = duration.draw();
}

void ParticleAffector::update(float elapsedTime)
{
    if (m_duration >= 0 && m_elapsedTime >= m_delay + m_duration) {
        m_finished = true;
        return;
    }
    if (!m_active && m_elapsedTime > m_delay)
        m_active = true;
    m_elapsedTime += elapsedTime;
}

void GravityAffector::load(const KZMLNodePtr& node)
{
    ParticleAffector::load(node);
    float angle = particleRadians(270.0f);
    float gravity = 9.8f;
    for (const KZMLNodePtr& child : node->children()) {
        if (child->tag() == "angle")
            angle = particleRadians(child->value<float>());
        else if (child->tag() == "gravity")
            gravity = child->value<float>();
    }
    m_pull = PointF(std::cos(angle) * gravity, std::sin(angle) * gravity);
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
    m_acceleration = 32.0f;
    m_reduction = 0.0f;
    m_repelish = false;
    for (const KZMLNodePtr& child : node->children()) {
        const std::string& key = child->tag();
        if (key == "position")
            m_position = child->value<Point>();
        else if (key == "acceleration")
            m_acceleration = child->value<float>();
        else if (key == "velocity-reduction-percent")
            m_reduction = child->value<float>();
        else if (key == "repelish")
            m_repelish = child->value<bool>();
    }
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
    if (distance == 0.0f)
        return;
    const float sign = m_repelish ? -1.0f : 1.0f;
    const PointF& velocity = particle.getVelocity();
    const float vx = velocity.x + dx / distance * m_acceleration * elapsedTime * sign;
    const float vy = velocity.y + dy / distance * m_acceleration * elapsedTime * sign;
    particle.setVelocity(PointF(vx - vx * m_reduction / 100 * elapsedTime, vy - vy * m_reduction / 100 * elapsedTime));
}
