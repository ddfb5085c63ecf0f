#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/sharedrecords.h"

// The blessing dialog and the daily reward window, as the server sends them.

struct BlessEntry
{
    uint16_t blessBitwise{0};
    uint8_t playerBlessCount{0};
    uint8_t store{0};
};

struct BlessLogEntry
{
    uint32_t timestamp{0};
    uint8_t colorMessage{0};
    std::string historyMessage;
};

struct BlessDialogData
{
    uint8_t totalBless{0};
    std::vector<BlessEntry> blesses;
    uint8_t premium{0};
    uint8_t promotion{0};
    uint8_t pvpMinXpLoss{0};
    uint8_t pvpMaxXpLoss{0};
    uint8_t pveExpLoss{0};
    uint8_t equipPvpLoss{0};
    uint8_t equipPveLoss{0};
    uint8_t skull{0};
    uint8_t aol{0};
    std::vector<BlessLogEntry> logs;
};

struct DailyRewardBonus
{
    std::string name;
    uint8_t id{0};
};

struct DailyRewardData
{
    uint8_t days{0};
    // One free and one premium reward per day.
    std::vector<DailyRewardEntry> freeRewards;
    std::vector<DailyRewardEntry> premiumRewards;
    std::vector<DailyRewardBonus> bonuses;
    uint8_t maxUnlockableDragons{0};
};
