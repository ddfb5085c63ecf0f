#pragma once

#include <cstdint>
#include <functional>

#include "world/declarations.h"

// What the world asks of the game, which holds the open containers and the
// local player: it installs the lookups at start. Until then they answer none.
struct WorldLookups
{
    std::function<ContainerPtr(uint8_t id)> container;
    std::function<LocalPlayerPtr()> localPlayer;

    ContainerPtr findContainer(uint8_t id) const { return container ? container(id) : nullptr; }
    LocalPlayerPtr findLocalPlayer() const { return localPlayer ? localPlayer() : nullptr; }
};

extern WorldLookups& g_worldLookups;
