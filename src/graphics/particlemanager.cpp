/*
 * Reads particle descriptions into effect types and particle types kept by name, and runs the
 * effects made from them. createEffect builds an effect from a stored type and appends it to the
 * list; each poll first drops the finished effects, then updates the rest in list order.
 * Exceptions thrown while reading a file or making an effect are caught, logged and turned into
 * false or null.
 */
#include "graphics/particlemanager.h"

#include <algorithm>
#include <exception>

#include "core/global.h"
#include "core/logger.h"
#include "graphics/particleeffect.h"
#include "graphics/particleeffecttype.h"
#include "graphics/particletype.h"
#include "kzml/kzmldocument.h"
#include "resources/resourcemanager.h"

namespace
{
    Global<ParticleManager> s_particles;
}

// constinit makes the compiler refuse a binding that needs run-time work, so static initialisers
// elsewhere already find this reference bound.
constinit ParticleManager& g_particles = s_particles.object;

bool ParticleManager::importParticle(std::string file)
{
    if (!ResourceManager::isFileType(file, "kzps") && g_resources.fileExists(file + ".kzps"))
        file += ".kzps";
    try {
        const KZMLDocumentPtr document = KZMLDocument::parse(file);
        for (const KZMLNodePtr& node : document->children()) {
            if (node->tag() == "Effect") {
                auto type = std::make_shared<ParticleEffectType>();
                // Loading comes before inserting, so a node that throws never enters the map. A
                // later type of the same name replaces the earlier one.
                type->load(node);
                m_effectsTypes.insert_or_assign(type->getName(), type);
            } else if (node->tag() == "Particle") {
                auto type = std::make_shared<ParticleType>();
                type->load(node);
                m_particleTypes.insert_or_assign(type->getName(), type);
            }
        }
        return true;
    } catch (const std::exception& e) {
        g_logger.error("could not load particles file {}: {}", file, e.what());
        return false;
    }
}

ParticleEffectPtr ParticleManager::createEffect(const std::string& name)
{
    try {
        auto effect = std::make_shared<ParticleEffect>();
        const auto it = m_effectsTypes.find(name);
        // An unknown name is passed on as null. The effect joins the list only after load returns,
        // so one whose load throws is never polled.
        effect->load(it != m_effectsTypes.end() ? it->second : nullptr);
        m_effects.push_back(effect);
        return effect;
    } catch (const std::exception& e) {
        g_logger.error("failed to create effect '{}': {}", name, e.what());
        return nullptr;
    }
}

bool ParticleManager::removeEffect(const ParticleEffectPtr& effect)
{
    // Compares pointers, so only this very effect leaves, not another of the same type.
    return std::erase(m_effects, effect) > 0;
}

void ParticleManager::poll()
{
    // Effects that poll itself ends leave at the next walk.
    std::erase_if(m_effects, [](const ParticleEffectPtr& effect) { return effect->hasFinished(); });
    for (const ParticleEffectPtr& effect : m_effects)
        effect->update();
}

void ParticleManager::terminate()
{
    m_effects.clear();
    m_effectsTypes.clear();
    m_particleTypes.clear();
}

ParticleTypePtr ParticleManager::getParticleType(const std::string& name) const
{
    const auto it = m_particleTypes.find(name);
    return it != m_particleTypes.end() ? it->second : nullptr;
}
