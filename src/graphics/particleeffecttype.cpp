/*
 * Fills an effect type from its node, taking the name and description through a key table.
 */
#include "graphics/particleeffecttype.h"

#include "graphics/particlekeys.h"
#include "kzml/kzmlnode.h"

void ParticleEffectType::load(const KZMLNodePtr& node)
{
    // Being a copy, it does not follow later changes to the caller's node.
    m_node = node->clone();
    using Key = ParticleKey<ParticleEffectType>;
    static const Key Keys[] = {
        {"name", [](ParticleEffectType& t, const KZMLNodePtr& n) { t.m_name = n->value(); }},
        {"description", [](ParticleEffectType& t, const KZMLNodePtr& n) { t.m_description = n->value(); }},
    };
    applyParticleKeys<ParticleEffectType>(*this, node, Keys);
}
