/*
 * Plain value records whose numbers start at 0, flags at false and lists empty. ForgeData nests
 * its ordinary prices by class and then tier, while the two convergence price lists go by tier
 * alone. Transfers and fusions share ForgeItem as their entry.
 */
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "world/declarations.h"

// The exaltation forge's price and dust tables, item lists, results and
// history, and the imbuement tracker, as the server sends them.

struct ForgeTierPrice
{
    uint8_t tier{0};
    // The only 64-bit field in these records, and the reason its Lua cast differs from the tier's.
    uint64_t price{0};
};

struct ForgeClassPrice
{
    uint8_t classId{0};
    std::vector<ForgeTierPrice> tiers;
};

struct ForgeFusionGrade
{
    uint8_t tier{0};
    uint8_t exaltedCores{0};
};

struct ForgeData
{
    std::vector<ForgeClassPrice> classPrices;
    std::vector<ForgeFusionGrade> fusionGrades;
    std::vector<ForgeTierPrice> convergenceFusionPrices;
    std::vector<ForgeTierPrice> convergenceTransferPrices;
    uint8_t dustPercent{0};
    uint8_t dustToSliver{0};
    uint8_t sliverToCore{0};
    uint8_t dustPercentUpgrade{0};
    uint16_t maxDustLevel{0};
    uint16_t maxDustCap{0};
    uint8_t normalDustFusion{0};
    // Both convergence dust fields count only while hasConvergence is true; otherwise the Lua cast
    // leaves them out.
    uint8_t convergenceDustFusion{0};
    uint8_t normalDustTransfer{0};
    uint8_t convergenceDustTransfer{0};
    uint8_t fusionChanceBase{0};
    uint8_t fusionChanceImproved{0};
    uint8_t fusionReduceTierLoss{0};
    bool hasConvergence{false};
};

struct ForgeItem
{
    uint16_t id{0};
    uint8_t tier{0};
    uint16_t count{0};
};

struct ForgeTransfer
{
    std::vector<ForgeItem> donors;
    // Receivers carry no tier.
    std::vector<ForgeItem> receivers;
};

struct ForgeOpenData
{
    std::vector<ForgeItem> fusionItems;
    // The outer vector holds groups and each inner one the items of a group, unlike the flat
    // fusionItems.
    std::vector<std::vector<ForgeItem>> convergenceFusion;
    std::vector<ForgeTransfer> transfers;
    std::vector<ForgeTransfer> convergenceTransfers;
    uint16_t dustLevel{0};
};

struct ForgeResult
{
    uint8_t actionType{0};
    bool convergence{false};
    bool success{false};
    uint16_t leftItemId{0};
    uint8_t leftTier{0};
    uint16_t rightItemId{0};
    uint8_t rightTier{0};
    uint8_t bonus{0};
    uint8_t coreCount{0};
};

struct ForgeHistoryEntry
{
    uint32_t createdAt{0};
    uint8_t actionType{0};
    std::string description;
    uint8_t bonus{0};
};

// An active imbuement of a tracked item's slot.
struct ImbuementTrackerSlot
{
    uint8_t id{0};
    std::string name;
    uint16_t iconId{0};
    uint32_t duration{0};
    bool state{false};
};

struct ImbuementTrackerEntry
{
    uint8_t slot{0};
    // Not the size of the slots map, which counts only occupied slots: an item with three slots
    // and one imbuement has one map entry.
    uint8_t totalSlots{0};
    ItemPtr item;
    // By slot index; empty slots are absent.
    std::map<uint8_t, ImbuementTrackerSlot> slots;
};
