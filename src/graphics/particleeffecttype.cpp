#include "graphics/particleeffecttype.h"

#include "kzml/kzmlnode.h"

void ParticleEffectType::load(const KZMLNodePtr& node)
{
    m_node = node->clone();
    for (const KZMLNodePtr& child : node->children()) {
        if (child->tag() == "name")
            m_name = child->value();
        else if (child->tag() == "description")
            m_description = child->value();
    }
}
