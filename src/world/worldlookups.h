#pragma once

#include <cstdint>
#include <functional>

#include "world/declarations.h"

// What things ask of the game, which holds the open containers: it installs
// the lookup of its table at start. Until then it answers none.
struct WorldLookups
{
    std::function<ContainerPtr(uint8_t id)> container;

    ContainerPtr findContainer(uint8_t id) const { return container ? container(id) : nullptr; }
};

extern WorldLookups& g_worldLookups;
