/*
 * Names the recording pools and declares the graphics classes without defining them, so that a
 * header can hold shared pointers to them without including theirs.
 */
#pragma once

#include <cstdint>
#include <memory>

// The pools a frame is recorded into, in the order they are replayed.
enum class DrawPoolType : uint8_t
{
    MAP = 0,
    CREATURE_INFORMATION = 1,
    LIGHT = 2,
    FOREGROUND_MAP = 3,
    FOREGROUND = 4,
    // Not a pool: one past the last value, so a new pool goes before it.
    LAST = 5
};

class DrawPool;
class DrawPoolManager;
class Graphics;
class Image;
class Texture;
class TextureManager;
class ParticleManager;
class ParticleType;
class ParticleEffectType;
class ParticleEffect;
class ParticleSystem;

using TexturePtr = std::shared_ptr<Texture>;
using ImagePtr = std::shared_ptr<Image>;
using ParticleTypePtr = std::shared_ptr<ParticleType>;
using ParticleEffectTypePtr = std::shared_ptr<ParticleEffectType>;
using ParticleEffectPtr = std::shared_ptr<ParticleEffect>;
using ParticleSystemPtr = std::shared_ptr<ParticleSystem>;
