#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "world/position.h"

namespace Kvn
{
    // How a path search ended; every search starts from PathFindNoWay.
    enum PathFindResult : uint8_t
    {
        PathFindFound = 0,
        PathFindSamePosition,
        PathFindOtherFloor,
        PathFindTooComplex,
        PathFindNoWay
    };

    // The option bits of Map::findPath.
    enum PathFindFlags : uint32_t
    {
        PathFindAllowNotSeenTiles = 1,
        PathFindAllowCreatures = 2,
        PathFindAllowNonPathable = 4,
        PathFindAllowNonWalkable = 8,
        // Creatures neither block walkability nor count as creatures.
        PathFindIgnoreCreatures = 16
    };
}

// What the asynchronous search hands its callback.
struct PathFindResult
{
    Kvn::PathFindResult status{Kvn::PathFindNoWay};
    std::vector<Kvn::Direction> path;
    int32_t complexity{0};
    Position start;
    Position destination;
};
using PathFindResultPtr = std::shared_ptr<PathFindResult>;

// A tile of the start's floor as the asynchronous search sees it: its
// step cost, or blocked when it cannot be entered.
struct PathSeed
{
    Position position;
    float stepCost{0};
    bool blocked{false};
};
using PathSeedList = std::vector<PathSeed>;

// One position that Map::findEveryPath reached.
struct EveryPathEntry
{
    std::string predecessor; // empty for the start
    int32_t direction{-1};   // from the predecessor, -1 for the start
    int32_t steps{0};
    int32_t cost{0};

    bool operator==(const EveryPathEntry&) const = default;
};
