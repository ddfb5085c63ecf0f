#pragma once

#include "kzml/declarations.h"
#include "stdext/geometry.h"

class Particle;

// Changes the velocity of every particle of its system while active: from
// its delay for its duration (forever when the duration is negative). Each
// affector of each effect draws its delay and duration once.
class ParticleAffector
{
public:
    virtual ~ParticleAffector() = default;

    virtual void load(const KZMLNodePtr& node);
    void update(float elapsedTime);
    virtual void updateParticle(Particle& particle, float elapsedTime) const = 0;
    bool hasFinished() const { return m_finished; }
    bool isActive() const { return m_active; }

private:
    bool m_finished{false};
    bool m_active{false};
    float m_delay{0.0f};
    float m_duration{0.0f};
    float m_elapsedTime{0.0f};
};

// A constant pull in one direction (degrees counter-clockwise, 270 down).
class GravityAffector : public ParticleAffector
{
public:
    void load(const KZMLNodePtr& node) override;
    void updateParticle(Particle& particle, float elapsedTime) const override;

private:
    // The pull a second along each axis: gravity times cos and sin of the angle.
    PointF m_pull;
};

// A pull towards a point (a push away with "repelish"), with a reduction of
// the velocity in percent a second.
class AttractionAffector : public ParticleAffector
{
public:
    void load(const KZMLNodePtr& node) override;
    void updateParticle(Particle& particle, float elapsedTime) const override;

private:
    Point m_position;
    float m_acceleration{0.0f};
    float m_reduction{0.0f};
    bool m_repelish{false};
};
