#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "world/position.h"

// What the local player's walking needs of the game, which sends its steps:
// the game installs it at start. Until then the player walks as without a
// session: one step ahead at most, no ping, nothing sent.
struct WalkPoster
{
    std::function<uint8_t()> walkMaxSteps;
    std::function<int()> ping;
    // The stop action.
    std::function<void()> stop;
    // The auto-walk action with a found path and where it starts.
    std::function<void(const std::vector<Kvn::Direction>& path, const Position& start)> autoWalk;
    // The unconfirmed steps were dropped by their timeout.
    std::function<void()> predictionsDropped;

    uint8_t getWalkMaxSteps() const { return walkMaxSteps ? walkMaxSteps() : 1; }
    int getPing() const { return ping ? ping() : -1; }
    void sendStop() const
    {
        if (stop)
            stop();
    }
    void sendAutoWalk(const std::vector<Kvn::Direction>& path, const Position& start) const
    {
        if (autoWalk)
            autoWalk(path, start);
    }
    void notifyPredictionsDropped() const
    {
        if (predictionsDropped)
            predictionsDropped();
    }
};

extern WalkPoster& g_walkPoster;
