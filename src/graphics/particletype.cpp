/*
 * Reads the look and motion of one kind of particle from a description node. load walks the node's
 * children in order, offering each to loadRange first and to the table of single keys if that does
 * not take it; finishLoad then fills in default colours, checks them against their stops and hands
 * the texture to the main thread. Because keys apply in order, a later key overwrites what an
 * earlier one set.
 */
#include "graphics/particletype.h"

#include <cmath>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "events/eventdispatcher.h"
#include "graphics/animatedtexture.h"
#include "graphics/particlekeys.h"
#include "graphics/texture.h"
#include "graphics/texturemanager.h"
#include "kzml/kzmlnode.h"
#include "stdext/cast.h"
#include "stdext/random.h"
#include "stdext/string.h"

float particleRadians(float degrees)
{
    // Computed on the first call, so it is ready even when another static initialiser makes a
    // ParticleType, whose default angles call this function.
    static const float Pi = std::acos(-1.0f);
    return degrees * (Pi / 180.0f);
}

float ParticleRange::draw() const { return stdext::randomRange(min, max); }

namespace
{
    // The member pointer lets one table and one loop serve every range; degrees marks the angles,
    // which are stored in radians.
    struct RangeKey
    {
        const char* name;
        ParticleRange ParticleType::*range;
        bool degrees;
    };

    // Another word keeps the mode.
    void readCompositionMode(std::string_view word, CompositionMode& mode)
    {
        static constexpr std::pair<std::string_view, CompositionMode> Modes[] = {
            {"normal", CompositionMode::Normal},
            {"multiply", CompositionMode::Multiply},
            {"addition", CompositionMode::Add},
        };
        for (const auto& [name, value] : Modes) {
            if (name == word)
                mode = value;
        }
    }

    template<typename T>
    std::vector<T> readList(const std::string& text)
    {
        std::vector<T> values;
        // Two spaces in a row give an empty piece, which is skipped instead of being converted.
        for (const std::string& piece : stdext::split(text, " ")) {
            if (!piece.empty())
                values.push_back(stdext::unsafe_cast<T>(piece));
        }
        return values;
    }
}

bool ParticleType::loadRange(const std::string& key, const KZMLNodePtr& node)
{
    static const RangeKey Keys[] = {
        {"position-radius", &ParticleType::m_positionRadius, false},
        {"velocity", &ParticleType::m_velocity, false},
        {"acceleration", &ParticleType::m_acceleration, false},
        {"duration", &ParticleType::m_duration, false},
        {"position-angle", &ParticleType::m_positionAngle, true},
        {"velocity-angle", &ParticleType::m_velocityAngle, true},
        {"acceleration-angle", &ParticleType::m_accelerationAngle, true},
    };
    // A bare key sets both ends: "velocity" of 40 gives every particle 40. "min-velocity" sets the
    // lower end only and leaves the upper one at its default or earlier value.
    std::string_view name = key;
    const bool minOnly = name.starts_with("min-");
    const bool maxOnly = name.starts_with("max-");
    if (minOnly || maxOnly)
        name.remove_prefix(4);
    for (const RangeKey& entry : Keys) {
        if (name != entry.name)
            continue;
        // The value is converted only once the name matches, so text values of other keys, such as
        // a texture path, are never read as numbers.
        float value = node->value<float>();
        // For "max-position-angle" of 90 this stores about 1.571 in max and leaves min alone.
        if (entry.degrees)
            value = particleRadians(value);
        ParticleRange& range = this->*entry.range;
        if (!maxOnly)
            range.min = value;
        if (!minOnly)
            range.max = value;
        return true;
    }
    return false;
}

void ParticleType::load(const KZMLNodePtr& node)
{
    using Key = ParticleKey<ParticleType>;
    using T = ParticleType;
    // The lambdas capture nothing, which is what lets them convert to the plain function pointers
    // of ParticleKey. "size" sets both sizes, so a "start-size" or "final-size" has to follow it
    // to take effect.
    static const Key Keys[] = {
        {"name", [](T& t, const KZMLNodePtr& n) { t.m_name = n->value(); }},
        {"ignore-physics-after", [](T& t, const KZMLNodePtr& n) { t.m_ignorePhysicsAfter = n->value<float>(); }},
        {"size", [](T& t, const KZMLNodePtr& n) { t.m_startSize = t.m_finalSize = n->value<Size>(); }},
        {"start-size", [](T& t, const KZMLNodePtr& n) { t.m_startSize = n->value<Size>(); }},
        {"final-size", [](T& t, const KZMLNodePtr& n) { t.m_finalSize = n->value<Size>(); }},
        {"random-size-multiplier",
         [](T& t, const KZMLNodePtr& n) {
             // The pair is no position: x becomes the smallest multiplier and y the largest.
             const PointF pair = n->value<PointF>();
             t.m_sizeMultiplier = {pair.x, pair.y};
         }},
        {"colors", [](T& t, const KZMLNodePtr& n) { t.m_colors = readList<Color>(std::string(n->value())); }},
        {"colors-stops", [](T& t, const KZMLNodePtr& n) { t.m_colorsStops = readList<float>(std::string(n->value())); }},
        {"texture", [](T& t, const KZMLNodePtr& n) { t.loadTexture(std::string(n->value())); }},
        {"composition-mode", [](T& t, const KZMLNodePtr& n) { readCompositionMode(n->value(), t.m_compositionMode); }},
    };
    for (const KZMLNodePtr& child : node->children()) {
        if (!loadRange(std::string(child->tag()), child))
            applyParticleKey<ParticleType>(*this, child, Keys);
    }
    // Runs after all children, because colours and stops may come in either order and can only be
    // compared once both are read.
    finishLoad();
}

void ParticleType::loadTexture(const std::string& path)
{
    m_texture = g_textures.getTexture(path, false);
    // Both pointers share one object; the cast is valid because the texture has just said it is
    // animated. A still or missing texture gives null, which also clears what an earlier "texture"
    // key left.
    m_animatedTexture = m_texture && m_texture->isAnimatedTexture()
                            ? std::static_pointer_cast<AnimatedTexture>(m_texture)
                            : nullptr;
}

void ParticleType::finishLoad()
{
    // Without colours the particle gets a single half-transparent white at stop 0.
    if (m_colors.empty())
        m_colors.push_back(Color(255, 255, 255, 128));
    if (m_colorsStops.empty())
        m_colorsStops.push_back(0.0f);
    // Runs after the defaults, so one colour without stops passes (1 and 1), while three colours
    // without stops throw (3 and 1). Throwing here also means a rejected type posts no texture
    // work.
    if (m_colors.size() != m_colorsStops.size())
        throw std::runtime_error("particle colors must be equal to colorstops-1");
    if (m_texture) {
        // The texture stays pending here; GL work belongs to the main thread.
        g_mainDispatcher.post([texture = m_texture] {
            texture->create();
            texture->setSmooth(true);
            texture->buildHardwareMipmaps();
        });
    }
}
