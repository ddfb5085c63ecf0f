// Forge and imbuement messages of classified items and the forge's two
// events without the "on" prefix, through the panel harness.
#include "panelharness.h"

namespace {

using namespace panelhex;

// Tests on this fixture run with the __index of g_game replaced, so forgeData and forgeResultData
// are recorded in one sequence with the "on" events.
class ForgeMessages : public PanelHarness
{
protected:
    // Looking up 'on' .. name lets the harness write "onforgeData(...)"; sub(#name + 3) then cuts
    // those 11 characters and the bare name goes in front of the arguments. The rewrite touches
    // the last entry of panelEvents, so it relies on record having just appended it.
    void SetUp() override
    {
        // The base set-up has to come first: the script keeps the __index it finds on the
        // metatable and passes other names on to it.
        PanelHarness::SetUp();
        // The harness records "on" events: the forge's two others are
        // recorded as theirs and written under their own names.
        run(R"(
            local meta = getmetatable(g_game)
            local index = meta.__index
            meta.__index = function(t, name)
                if name ~= 'forgeData' and name ~= 'forgeResultData' then return index(t, name) end
                local record = index(t, 'on' .. name)
                if not record then return nil end
                return function(...)
                    record(...)
                    panelEvents[#panelEvents] = name .. panelEvents[#panelEvents]:sub(#name + 3)
                end
            end
        )");
    }
};

// The tier 5 reaches no event, so these cases prove only that it is consumed: left unread, it
// would be taken for the byte that follows it.
TEST_F(ForgeMessages, ClassifiedItemsCarryTheirTierByte)
{
    // A zero u16 and a zero u32 close the window, so its lists come out empty.
    const std::string empty = "0000 00000000";
    // At 1510 two more bytes stand before the item id. The item lists raise nothing: entries are
    // an id, a tier if classified, and a u64, or at 1280 an id and a u32.
    check({
        {"an imbuement window of a classified item before modes",
         1281,
         {},
         "eb" + u16(panelitems::Classified) + "05 00" + empty,
         "onImbuementWindow(102, 0, {}, {}, {})"},
        {"an imbuement window of a classified item",
         1510,
         {},
         "eb 01 00" + u16(panelitems::Classified) + "05 00" + empty,
         "onImbuementWindow(102, 0, {}, {}, {})"},
        {"an imbuement window of a plain item",
         1510,
         {},
         "eb 01 00" + u16(panelitems::Plain) + "00" + empty,
         "onImbuementWindow(100, 0, {}, {}, {})"},
        {"an item list: classified 11 bytes, plain and id 0 10 bytes",
         1281,
         {},
         "cd 0300" + u16(panelitems::Classified) + "02" + u64(1) + u16(panelitems::Plain) + u64(2) + u16(0) + u64(3),
         ""},
        {"an item list before tiers", 1280, {}, "cd 0100" + u16(panelitems::Classified) + u32(1), ""},
    });
}

TEST_F(ForgeMessages, ForgeDataAndResultsReachTheirEvents)
{
    // The price is 2^32 + 5, which would show as 5 if cut to 32 bits. hasConvergence is true
    // although the bytes after the price are all 0. In the fusion result ff must not turn up as
    // bonus or coreCount. In the tracker 07 is the count of the stackable item, so the slot total
    // is the byte after it.
    check({
        {"forge data without dust tables at 1316",
         1316,
         {119},
         "86 01 05 01 03" + u64((uint64_t{1} << 32) + 5) + "000000000000000000000000000000",
         "forgeData({classPrices = {{classId = 5, tiers = {{price = 4294967301, tier = 3}}}}, "
         "convergenceDustFusion = 0, convergenceDustTransfer = 0, convergenceFusionPrices = {}, "
         "convergenceTransferPrices = {}, dustPercent = 0, dustPercentUpgrade = 0, dustToSliver = 0, "
         "fusionChanceBase = 0, fusionChanceImproved = 0, fusionGrades = {}, fusionReduceTierLoss = 0, "
         "hasConvergence = true, maxDustCap = 0, maxDustLevel = 0, normalDustFusion = 0, normalDustTransfer = 0, "
         "sliverToCore = 0})"},
        {"a fusion result ignores its last byte",
         1281,
         {},
         "8a 01 01 00" + u16(3000) + "02" + u16(3001) + "03 ff",
         "forgeResultData({actionType = 1, bonus = 0, convergence = true, coreCount = 0, leftItemId = 3000, "
         "leftTier = 2, rightItemId = 3001, rightTier = 3, success = false})"},
        {"the imbuement tracker of a stack",
         1281,
         {},
         "5d 01 02" + u16(panelitems::Stackable) + "07 01 01" + str("Void") + u16(10) + u32(120) + "01",
         "onUpdateImbuementTracker({{item = Item(101, 7), slot = 2, slots = {{duration = 120, iconId = 10, id = 0, "
         "name = \"Void\", state = true}}, totalSlots = 1}})"},
    });
}

} // namespace
