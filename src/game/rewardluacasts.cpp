/*
 * Turns blessing and daily reward records into Lua tables. Each overload creates its table on top
 * of the stack and fills it key by key. A list field goes through the list conversion, which comes
 * back to the element's overload here, so a day reaches Lua with its choices and bundle items
 * nested inside. Returning 1 reports the one value left on the stack.
 */
#include "game/rewardluacasts.h"

#include <array>

#include "game/blessrecords.h"
#include "game/recordfields.h"

using recordfields::setInt;
using recordfields::setValue;

namespace {

// Ties a Lua key to a uint8_t member of the record; a field of another type does not fit.
struct LossField
{
    const char* key;
    uint8_t BlessDialogData::*member;
};

// The size is fixed at nine: with fewer entries the rest would be zeroed, and the loop would meet
// a null key and a null member pointer.
constexpr std::array<LossField, 9> LossFields{{
    {"premium", &BlessDialogData::premium},
    {"promotion", &BlessDialogData::promotion},
    {"pvpMinXpLoss", &BlessDialogData::pvpMinXpLoss},
    {"pvpMaxXpLoss", &BlessDialogData::pvpMaxXpLoss},
    {"pveExpLoss", &BlessDialogData::pveExpLoss},
    {"equipPvpLoss", &BlessDialogData::equipPvpLoss},
    {"equipPveLoss", &BlessDialogData::equipPveLoss},
    {"skull", &BlessDialogData::skull},
    {"aol", &BlessDialogData::aol},
}};

} // namespace

// Found by the array conversion through the record's own namespace.
int push_luavalue(const DailyRewardEntry::Choice& choice)
{
    g_lua.createTable(0, 3);
    setInt("itemId", choice.itemId);
    setValue("name", choice.name);
    setInt("weight", choice.weight);
    return 1;
}

int push_luavalue(const DailyRewardEntry::BundleItem& item)
{
    g_lua.createTable(0, 4);
    setInt("bundleType", item.kind);
    setInt("itemId", item.id);
    setValue("name", item.name);
    setInt("count", item.count);
    return 1;
}

int push_luavalue(const BlessEntry& entry)
{
    g_lua.createTable(0, 3);
    setInt("blessBitwise", entry.blessBitwise);
    setInt("playerBlessCount", entry.playerBlessCount);
    setInt("store", entry.store);
    return 1;
}

int push_luavalue(const BlessLogEntry& entry)
{
    g_lua.createTable(0, 3);
    setInt("timestamp", entry.timestamp);
    setInt("colorMessage", entry.colorMessage);
    setValue("historyMessage", entry.historyMessage);
    return 1;
}

int push_luavalue(const BlessDialogData& data)
{
    // Twelve keys: the nine of LossFields plus totalBless, blesses and logs.
    g_lua.createTable(0, 12);
    setInt("totalBless", data.totalBless);
    setValue("blesses", data.blesses);
    for (const LossField& field : LossFields)
        setInt(field.key, data.*field.member);
    setValue("logs", data.logs);
    return 1;
}

int push_luavalue(const DailyRewardEntry& day)
{
    g_lua.createTable(0, 4);
    setInt("redeemMode", day.kind);
    setInt("itemsToSelect", day.selectableCount);
    // Both lists are set whatever the day's kind, so neither key is missing in Lua.
    setValue("selectableItems", day.choices);
    setValue("bundleItems", day.bundle);
    return 1;
}

int push_luavalue(const DailyRewardBonus& bonus)
{
    g_lua.createTable(0, 2);
    setValue("name", bonus.name);
    setInt("id", bonus.id);
    return 1;
}

int push_luavalue(const DailyRewardData& data)
{
    g_lua.createTable(0, 5);
    setInt("days", data.days);
    setValue("freeRewards", data.freeRewards);
    setValue("premiumRewards", data.premiumRewards);
    setValue("bonuses", data.bonuses);
    setInt("maxUnlockableDragons", data.maxUnlockableDragons);
    return 1;
}
