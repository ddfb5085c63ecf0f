#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "world/declarations.h"
#include "world/outfit.h"

using DescriptionPairs = std::vector<std::pair<std::string, std::string>>;

// One offer of the market as the server lists it.
struct MarketOffer
{
    uint32_t timestamp{0};
    uint16_t counter{0};
    uint8_t side{0}; // 0 buy, 1 sell
    uint16_t itemId{0};
    uint16_t amount{0};
    uint64_t price{0};
    std::string playerName;
    uint8_t state{0};
    uint16_t browseKind{0};
    uint8_t tier{0};
};

// One day's trade of an item on one side of the market.
struct MarketStatistic
{
    int64_t time{0};
    uint8_t side{0};
    uint32_t transactions{0};
    uint64_t amounts[3]{};
};

// An item of a character inspection with what the server says of it.
struct InspectionItem
{
    uint8_t slot{0};
    std::string name;
    ItemPtr item;
    std::vector<uint16_t> imbuementSlots;
    DescriptionPairs descriptions;
};

struct CharacterInspection
{
    static constexpr uint8_t Kind = 3;
    uint32_t playerId{0};
    std::vector<InspectionItem> items;
    std::string playerName;
    Outfit outfit;
    DescriptionPairs details;
};

// A reward of the daily reward window: item choices or a bundle.
struct DailyRewardEntry
{
    struct Choice
    {
        uint16_t itemId{0};
        std::string name;
        uint32_t weight{0};
    };
    struct BundleItem
    {
        uint8_t kind{0};
        uint16_t id{0};
        std::string name;
        uint8_t count{0};
    };
    uint8_t kind{0};
    uint8_t selectableCount{0};
    std::vector<Choice> choices;
    std::vector<BundleItem> bundle;
};
