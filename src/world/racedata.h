#pragma once

#include <cstdint>
#include <string>

#include "world/outfit.h"

// One race of the static data: a monster or boss with its name and look.
struct RaceData
{
    uint32_t raceId{0};
    std::string name;
    Outfit outfit;
    bool boss{false};
};
