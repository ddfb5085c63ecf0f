#pragma once

#include <memory>
#include <string>
#include <vector>

#include "graphics/declarations.h"
#include "graphics/painter.h"
#include "kzml/declarations.h"
#include "stdext/color.h"
#include "stdext/geometry.h"

class AnimatedTexture;

// Degrees to radians with pi taken in single precision, as every angle of
// a particle description is converted.
float particleRadians(float degrees);

// A minimum and a maximum between which each particle draws its value.
struct ParticleRange
{
    float min{0.0f};
    float max{0.0f};

    float draw() const;
};

// How one particle looks and moves: the "Particle" node of a particle
// description. Logic thread; its texture is uploaded on the main thread.
class ParticleType
{
public:
    // Applies the node's keys in order, then completes the colours; throws
    // on a value that does not convert and on colours without their stops.
    void load(const KZMLNodePtr& node);

    const std::string& getName() const { return m_name; }
    const std::vector<Color>& getColors() const { return m_colors; }
    const std::vector<float>& getColorsStops() const { return m_colorsStops; }
    const TexturePtr& getTexture() const { return m_texture; }
    const std::shared_ptr<AnimatedTexture>& getAnimatedTexture() const { return m_animatedTexture; }
    CompositionMode getCompositionMode() const { return m_compositionMode; }
    const Size& getStartSize() const { return m_startSize; }
    const Size& getFinalSize() const { return m_finalSize; }
    const ParticleRange& getSizeMultiplier() const { return m_sizeMultiplier; }
    const ParticleRange& getPositionRadius() const { return m_positionRadius; }
    const ParticleRange& getPositionAngle() const { return m_positionAngle; }
    const ParticleRange& getVelocity() const { return m_velocity; }
    const ParticleRange& getVelocityAngle() const { return m_velocityAngle; }
    const ParticleRange& getAcceleration() const { return m_acceleration; }
    const ParticleRange& getAccelerationAngle() const { return m_accelerationAngle; }
    const ParticleRange& getDuration() const { return m_duration; }
    float getIgnorePhysicsAfter() const { return m_ignorePhysicsAfter; }

private:
    // A range key with or without its "min-" / "max-" prefix; false for
    // any other key.
    bool loadRange(const std::string& key, const KZMLNodePtr& node);
    void loadTexture(const std::string& path);
    void finishLoad();

    std::string m_name;
    std::vector<Color> m_colors;
    std::vector<float> m_colorsStops;
    TexturePtr m_texture;
    std::shared_ptr<AnimatedTexture> m_animatedTexture;
    CompositionMode m_compositionMode{CompositionMode::Normal};
    Size m_startSize{32, 32};
    Size m_finalSize{32, 32};
    ParticleRange m_sizeMultiplier{1.0f, 1.0f};
    ParticleRange m_positionRadius{0.0f, 3.0f};
    ParticleRange m_positionAngle{0.0f, particleRadians(360.0f)};
    ParticleRange m_velocity{32.0f, 64.0f};
    ParticleRange m_velocityAngle{0.0f, particleRadians(360.0f)};
    ParticleRange m_acceleration{32.0f, 64.0f};
    ParticleRange m_accelerationAngle{0.0f, particleRadians(360.0f)};
    ParticleRange m_duration{0.0f, 10.0f};
    float m_ignorePhysicsAfter{-1.0f};
};
