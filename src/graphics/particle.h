#pragma once

#include <memory>
#include <vector>

#include "graphics/declarations.h"
#include "graphics/painter.h"
#include "stdext/color.h"
#include "stdext/geometry.h"

class AnimatedTexture;

// Truncates toward zero like a cast to int, held to int's range so that a
// particle flown far away cannot overflow the conversion.
int truncateToInt(float value);

// What an emitter draws for one particle at its birth.
struct ParticleBirth
{
    PointF position;
    PointF velocity;
    PointF acceleration;
    Size startSize;
    Size finalSize;
    float duration{0.0f};
};

// One quad of an effect, moving and changing colour and size over its
// life. It keeps copies of its type's colours and shortens them as it
// passes their stops. Positions count y downwards, velocities upwards.
class Particle
{
public:
    Particle(const ParticleType& type, const ParticleBirth& birth);

    void update(float elapsedTime);
    // Into the calling thread's current draw pool.
    void render() const;
    bool hasFinished() const { return m_finished; }

    const PointF& getPosition() const { return m_position; }
    const PointF& getVelocity() const { return m_velocity; }
    void setVelocity(const PointF& velocity) { m_velocity = velocity; }
    const Rect& getRect() const { return m_rect; }
    const Size& getSize() const { return m_size; }
    const Color& getColor() const { return m_color; }
    float getElapsedTime() const { return m_elapsedTime; }
    float getDuration() const { return m_duration; }

private:
    void updateColor();
    void updateSize();
    void updatePosition(float elapsedTime);

    std::vector<Color> m_colors;
    std::vector<float> m_colorsStops;
    TexturePtr m_texture;
    std::shared_ptr<AnimatedTexture> m_animatedTexture;
    PointF m_position;
    PointF m_velocity;
    PointF m_acceleration;
    Rect m_rect;
    Color m_color{Color::white};
    Size m_size;
    Size m_startSize;
    // Whole pixels a second towards the final size.
    Size m_sizeRate;
    float m_duration;
    float m_ignorePhysicsAfter;
    float m_elapsedTime{0.0f};
    CompositionMode m_compositionMode;
    bool m_finished{false};
};
