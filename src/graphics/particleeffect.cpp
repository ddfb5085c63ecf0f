/*
 * Builds the particle systems of an effect from the nodes of its type, then passes each update and
 * draw on to them.
 */
#include "graphics/particleeffect.h"

#include <stdexcept>

#include "graphics/particleeffecttype.h"
#include "graphics/particlesystem.h"
#include "kzml/kzmlnode.h"

void ParticleEffect::load(const ParticleEffectTypePtr& type)
{
    if (!type)
        throw std::runtime_error("effect type not found");
    for (const KZMLNodePtr& child : type->getNode()->children()) {
        if (child->tag() != "System")
            continue;
        auto system = std::make_shared<ParticleSystem>();
        system->setEffectName(type->getName());
        system->load(child);
        m_systems.push_back(std::move(system));
    }
    // Set last: if a system's node throws, the type stays as it was, though the systems loaded
    // before it remain in the list.
    m_effectType = type;
}

void ParticleEffect::update()
{
    for (auto it = m_systems.begin(); it != m_systems.end();) {
        // Checked before updating, so a system that finishes during its update is removed by the
        // next call.
        if ((*it)->hasFinished()) {
            it = m_systems.erase(it);
            continue;
        }
        (*it)->update();
        ++it;
    }
}

void ParticleEffect::render() const
{
    for (const ParticleSystemPtr& system : m_systems)
        system->render();
}
