#pragma once

#include <cstdint>
#include <functional>

#include "world/declarations.h"

// What the world asks of the game, which holds the open containers and the
// local player and tells the server of typing: it installs the lookups at
// start. Until then they answer none and send nothing.
struct WorldLookups
{
    std::function<ContainerPtr(uint8_t id)> container;
    std::function<LocalPlayerPtr()> localPlayer;
    std::function<void(bool typing)> typing;

    ContainerPtr findContainer(uint8_t id) const { return container ? container(id) : nullptr; }
    LocalPlayerPtr findLocalPlayer() const { return localPlayer ? localPlayer() : nullptr; }
    // Tells the server whether the player is typing.
    void sendTyping(bool isTyping) const
    {
        if (typing)
            typing(isTyping);
    }
};

extern WorldLookups& g_worldLookups;
