#pragma once

#include <cstdint>
#include <functional>

#include "world/declarations.h"
#include "world/position.h"

// What things ask of the layers that hold tiles and open containers: the
// map installs the tile lookup and the game its table of open containers
// at start. Until then both answer none.
struct WorldLookups
{
    std::function<TilePtr(const Position&)> tile;
    std::function<ContainerPtr(uint8_t id)> container;

    TilePtr findTile(const Position& position) const { return tile ? tile(position) : nullptr; }
    ContainerPtr findContainer(uint8_t id) const { return container ? container(id) : nullptr; }
};

extern WorldLookups& g_worldLookups;
