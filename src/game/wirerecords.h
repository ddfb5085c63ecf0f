#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "world/declarations.h"
#include "world/outfit.h"

// What the imbuement window shows of one imbuement, as the server lists it.
struct Imbuement
{
    uint32_t id{0};
    std::string name;
    std::string description;
    std::string group;
    uint8_t tier{0};
    uint16_t imageId{0};
    uint32_t duration{0};
    bool premiumOnly{false};
    // Each source item with its count, and the source's description.
    std::vector<std::pair<ItemPtr, std::string>> sources;
    uint32_t cost{0};
    uint8_t successRate{0};
    uint32_t protectionCost{0};
};

// A monster a prey slot offers: its name and look.
struct PreyMonster
{
    std::string name;
    Outfit outfit;
};
