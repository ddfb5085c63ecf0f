/*
 * Turns the forge and imbuement records into Lua tables on the stack of g_lua. Each overload
 * creates one table, sets its fields and returns 1 for the table it leaves on top. Lists of
 * records are built from the overload for their entry type, so ForgeData reaches down through
 * class prices to single tier prices. Two lists are built by hand instead: an imbuement's sources,
 * which are pairs, and a tracked item's slots, whose position has to survive.
 */
#include "game/forgeluacasts.h"

#include "game/forgerecords.h"
#include "game/recordfields.h"
#include "game/wirerecords.h"
#include "world/item.h"

using recordfields::setInt;
using recordfields::setValue;
using recordfields::setWhole;

int push_luavalue(const ForgeTierPrice& price)
{
    g_lua.createTable(0, 2);
    setInt("tier", price.tier);
    // The price is a uint64_t and may exceed 32 bits, 5000000000 for instance, so it does not go
    // through setInt like the tier.
    setWhole("price", price.price);
    return 1;
}

int push_luavalue(const ForgeClassPrice& price)
{
    g_lua.createTable(0, 2);
    setInt("classId", price.classId);
    setValue("tiers", price.tiers);
    return 1;
}

int push_luavalue(const ForgeFusionGrade& grade)
{
    g_lua.createTable(0, 2);
    setInt("tier", grade.tier);
    setInt("exaltedCores", grade.exaltedCores);
    return 1;
}

int push_luavalue(const ForgeData& data)
{
    // Sets 18 keys with convergence and 16 without; the 20 only reserves room.
    g_lua.createTable(0, 20);
    setValue("classPrices", data.classPrices);
    setValue("fusionGrades", data.fusionGrades);
    setValue("convergenceFusionPrices", data.convergenceFusionPrices);
    setValue("convergenceTransferPrices", data.convergenceTransferPrices);
    setInt("dustPercent", data.dustPercent);
    setInt("dustToSliver", data.dustToSliver);
    setInt("sliverToCore", data.sliverToCore);
    setInt("dustPercentUpgrade", data.dustPercentUpgrade);
    setInt("maxDustLevel", data.maxDustLevel);
    setInt("maxDustCap", data.maxDustCap);
    setInt("normalDustFusion", data.normalDustFusion);
    // Without convergence the key stays nil and not 0, so scripts should look at hasConvergence
    // before they calculate with it.
    if (data.hasConvergence)
        setInt("convergenceDustFusion", data.convergenceDustFusion);
    setInt("normalDustTransfer", data.normalDustTransfer);
    if (data.hasConvergence)
        setInt("convergenceDustTransfer", data.convergenceDustTransfer);
    setInt("fusionChanceBase", data.fusionChanceBase);
    setInt("fusionChanceImproved", data.fusionChanceImproved);
    setInt("fusionReduceTierLoss", data.fusionReduceTierLoss);
    setValue("hasConvergence", data.hasConvergence);
    return 1;
}

int push_luavalue(const ForgeItem& item)
{
    g_lua.createTable(0, 3);
    setInt("id", item.id);
    setInt("tier", item.tier);
    setInt("count", item.count);
    return 1;
}

int push_luavalue(const ForgeTransfer& transfer)
{
    g_lua.createTable(0, 2);
    setValue("donors", transfer.donors);
    // Receivers use the same entry type as donors, so their tables have a tier key too, which is 0
    // when the field was left at its default.
    setValue("receivers", transfer.receivers);
    return 1;
}

int push_luavalue(const ForgeOpenData& data)
{
    g_lua.createTable(0, 5);
    setValue("fusionItems", data.fusionItems);
    // A list of lists: a script needs two indices to reach an item, as in convergenceFusion[1][2].
    setValue("convergenceFusion", data.convergenceFusion);
    setValue("transfers", data.transfers);
    setValue("convergenceTransfers", data.convergenceTransfers);
    setInt("dustLevel", data.dustLevel);
    return 1;
}

int push_luavalue(const ForgeResult& result)
{
    g_lua.createTable(0, 9);
    setInt("actionType", result.actionType);
    setValue("convergence", result.convergence);
    setValue("success", result.success);
    setInt("leftItemId", result.leftItemId);
    setInt("leftTier", result.leftTier);
    setInt("rightItemId", result.rightItemId);
    setInt("rightTier", result.rightTier);
    setInt("bonus", result.bonus);
    setInt("coreCount", result.coreCount);
    return 1;
}

int push_luavalue(const ForgeHistoryEntry& entry)
{
    g_lua.createTable(0, 4);
    setInt("createdAt", entry.createdAt);
    setInt("actionType", entry.actionType);
    setValue("description", entry.description);
    setInt("bonus", entry.bonus);
    return 1;
}

int push_luavalue(const Imbuement& imbuement)
{
    g_lua.createTable(0, 11);
    setInt("id", imbuement.id);
    setValue("name", imbuement.name);
    setValue("description", imbuement.description);
    setValue("group", imbuement.group);
    setInt("imageId", imbuement.imageId);
    setInt("duration", imbuement.duration);
    setValue("premiumOnly", imbuement.premiumOnly);
    // The sources are pairs without a record type of their own, so their tables are built here,
    // with the item and its description under named keys.
    g_lua.createTable(static_cast<int>(imbuement.sources.size()), 0);
    int index = 1;
    for (const auto& [item, description] : imbuement.sources) {
        g_lua.createTable(0, 2);
        setValue("item", item);
        setValue("description", description);
        // Stores the pair's table and removes it from the stack; the index starts at 1, so three
        // sources fill 1 to 3.
        g_lua.rawSeti(index++);
    }
    // Has to come before the remaining fields: until the list is attached and off the stack,
    // setInt would write cost into it instead of the imbuement's table.
    g_lua.setField("sources");
    setInt("cost", imbuement.cost);
    setInt("successRate", imbuement.successRate);
    setInt("protectionCost", imbuement.protectionCost);
    return 1;
}

int push_luavalue(const ImbuementTrackerEntry& entry)
{
    g_lua.createTable(0, 4);
    setInt("slot", entry.slot);
    setInt("totalSlots", entry.totalSlots);
    setValue("item", entry.item);
    // The size is that of the occupied slots only, which is fine for a hint even when the highest
    // index lies beyond it.
    g_lua.createTable(static_cast<int>(entry.slots.size()), 0);
    for (const auto& [index, slot] : entry.slots) {
        g_lua.createTable(0, 5);
        setInt("id", slot.id);
        setValue("name", slot.name);
        setInt("iconId", slot.iconId);
        setInt("duration", slot.duration);
        setValue("state", slot.state);
        // Uses the slot's own index and not a running count. With slots 0 and 2 occupied the keys
        // are 1 and 3, and 2 is nil, so scripts should not rely on ipairs or the length operator
        // here.
        g_lua.rawSeti(index + 1);
    }
    g_lua.setField("slots");
    return 1;
}
