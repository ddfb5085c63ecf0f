/*
 * Moves, colours, sizes and draws a single particle from the values of its birth. Each update()
 * works out colour and size from the time elapsed before the step, then advances the position, and
 * adds the step to the time last. render() only reads the rectangle and colour left by the latest
 * update. The update that finds the lifetime used up sets the finished flag and changes nothing
 * else.
 */
#include "graphics/particle.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "graphics/animatedtexture.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/particletype.h"
#include "graphics/texture.h"

int truncateToInt(float value)
{
    constexpr float Limit = 2147483520.0f; // the largest float below 2^31
    // Written as a negation so that NaN enters this branch too and gives the smallest int. In
    // range, -2.7 gives -2; 3e9 gives the largest int.
    if (!(value > -Limit))
        return value > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    return value < Limit ? static_cast<int>(value) : std::numeric_limits<int>::max();
}

Particle::Particle(const ParticleType& type, const ParticleBirth& birth)
    : m_colors(type.getColors()), m_colorsStops(type.getColorsStops()), m_texture(type.getTexture()),
      m_animatedTexture(type.getAnimatedTexture()), m_position(birth.position), m_velocity(birth.velocity),
      m_acceleration(birth.acceleration), m_startSize(birth.startSize), m_duration(birth.duration),
      m_ignorePhysicsAfter(type.getIgnorePhysicsAfter()), m_compositionMode(type.getCompositionMode())
{
    // The change per second is whole pixels; an endless particle keeps its start size.
    if (m_duration >= 0) {
        // Growing from 10 to 32 pixels in 4 seconds is 5.5 a second, cut to 5, so the width ends
        // near 30. A zero duration gives an infinite or NaN quotient, but update() finishes such a
        // particle before the rate is used.
        m_sizeRate = Size(truncateToInt((birth.finalSize.width() - m_startSize.width()) / m_duration),
                          truncateToInt((birth.finalSize.height() - m_startSize.height()) / m_duration));
    } else {
        m_sizeRate = Size(0, 0);
    }
}

void Particle::update(float elapsedTime)
{
    // A negative duration never ends the particle.
    if (m_duration >= 0 && m_elapsedTime >= m_duration) {
        m_finished = true;
        return;
    }
    if (m_animatedTexture)
        m_animatedTexture->updateAnimation();
    updateColor();
    updateSize();
    // Has to follow updateSize(), because it centres the rectangle using the new size.
    updatePosition(elapsedTime);
    m_elapsedTime += elapsedTime;
}

void Particle::updateColor()
{
    // A particle that never ends stays at the start of its colours.
    const float t = m_duration > 0 ? m_elapsedTime / m_duration : 0.0f;
    if (m_colors.size() > 1 && m_colorsStops.size() > 1 && t < m_colorsStops[1]) {
        // Held between the two stops: before the first one the first colour
        // shows, where extrapolating would run the channels out of range.
        const float span = m_colorsStops[1] - m_colorsStops[0];
        // With stops 0 and 0.5 and a duration of 4, one elapsed second gives t = 0.25 and f = 0.5,
        // an even mix. Coinciding stops divide a negative number by zero, which the clamp turns
        // into 0.
        const float f = std::clamp((t - m_colorsStops[0]) / span, 0.0f, 1.0f);
        const Color& a = m_colors[0];
        const Color& b = m_colors[1];
        m_color = Color::fromChannels((1 - f) * a.r() + f * b.r(), (1 - f) * a.g() + f * b.g(),
                                      (1 - f) * a.b() + f * b.b(), (1 - f) * a.a() + f * b.a());
    } else if (m_colors.size() > 1 && m_colorsStops.size() > 1) {
        // The second stop is passed, so its colour becomes the start of the next pair. At most one
        // stop goes per update, and the colour keeps its last value for this step.
        m_colors.erase(m_colors.begin());
        m_colorsStops.erase(m_colorsStops.begin());
    } else if (!m_colors.empty() && m_colors[0] != m_color) {
        m_color = m_colors[0];
    }
}

void Particle::updateSize()
{
    // Computed from the start size each time rather than added up, so the truncation errors do not
    // accumulate.
    m_size = Size(m_startSize.width() + truncateToInt(static_cast<float>(m_sizeRate.width()) * m_elapsedTime),
                  m_startSize.height() + truncateToInt(static_cast<float>(m_sizeRate.height()) * m_elapsedTime));
    m_rect.resize(m_size);
}

void Particle::updatePosition(float elapsedTime)
{
    // A negative limit keeps the particle moving for good, and zero holds it at its birth point.
    if (m_ignorePhysicsAfter < 0 || m_ignorePhysicsAfter > m_elapsedTime) {
        m_position.x += m_velocity.x * elapsedTime;
        // The position uses the velocity from before this step's acceleration. The y part is
        // subtracted because velocities count upwards.
        m_position.y -= m_velocity.y * elapsedTime;
        m_velocity += m_acceleration * elapsedTime;
    }
    // Done even when the motion has stopped, so a particle that still changes size stays centred
    // on its position.
    m_rect.moveTo(truncateToInt(m_position.x) - m_size.width() / 2, truncateToInt(m_position.y) - m_size.height() / 2);
}

void Particle::render() const
{
    if (!m_texture) {
        g_drawPool.addFilledRect(m_rect, m_color);
        return;
    }
    const TexturePtr texture = m_animatedTexture ? m_animatedTexture->getCurrentFrame() : m_texture;
    if (!texture)
        return;
    g_drawPool.setCompositionMode(m_compositionMode, true);
    g_drawPool.addTexturedRect(m_rect, texture, Rect(Point(0, 0), texture->getSize()), m_color);
}
