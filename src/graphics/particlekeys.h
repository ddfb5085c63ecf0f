#pragma once

#include <span>
#include <string_view>

#include "kzml/kzmlnode.h"

// One key of a particle description node: its tag and what it sets on the
// object being loaded. The loaders list their keys in a table and apply a
// node's children through it; a tag no key names is ignored.
template<typename Target>
struct ParticleKey
{
    std::string_view tag;
    void (*apply)(Target& target, const KZMLNodePtr& child);
};

// Applies the key of the child's tag; false when no key names it.
template<typename Target>
bool applyParticleKey(Target& target, const KZMLNodePtr& child, std::span<const ParticleKey<Target>> keys)
{
    for (const ParticleKey<Target>& key : keys) {
        if (key.tag == child->tag()) {
            key.apply(target, child);
            return true;
        }
    }
    return false;
}

// Applies the node's children in order.
template<typename Target>
void applyParticleKeys(Target& target, const KZMLNodePtr& node, std::span<const ParticleKey<Target>> keys)
{
    for (const KZMLNodePtr& child : node->children())
        applyParticleKey(target, child, keys);
}
