// The server's VIP, supply stash, prey, quest, tracker and reward history
// messages, from hex fixtures, as the Lua events they raise.
#include <fmt/format.h>

#include "common/logcapture.h"
#include "features/gamefeatures.h"
#include "game/game.h"
#include "lua/luabinder.h"
#include "lua/luainterface.h"
#include "outgoingtest.h"

namespace {

// Records the panel events with their arguments: tables as {...} in key
// order, an outfit as "outfit".
const char* RecordPanelEvents = R"(
    local function dump(v)
        if type(v) ~= 'table' then return tostring(v) end
        if v.auxType ~= nil then return 'outfit' end
        local parts = {}
        if #v > 0 then
            for _, e in ipairs(v) do parts[#parts + 1] = dump(e) end
        else
            local keys = {}
            for k in pairs(v) do keys[#keys + 1] = k end
            table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
            for _, k in ipairs(keys) do parts[#parts + 1] = tostring(k) .. '=' .. dump(v[k]) end
        end
        return '{' .. table.concat(parts, ',') .. '}'
    end
    local names = { 'onSupplyStashEnter', 'onAddVip', 'onVipStateChange', 'onVipGroupChange', 'onImpactTracker',
        'onSupplyTracker', 'onQuestTracker', 'onUpdateQuestTracker', 'onRewardHistory', 'onPreyFreeRerolls',
        'onPreyTimeLeft', 'onPreyLocked', 'onPreyInactive', 'onPreyActive', 'onPreySelection',
        'onPreySelectionChangeMonster', 'onPreyListSelection', 'onPreyWildcardSelection', 'onPreyRerollPrice',
        'onQuestLog', 'onQuestLine' }
    panel = {}
    for _, name in ipairs(names) do
        g_game[name] = function(...)
            local entry = { name }
            for i = 1, select('#', ...) do entry[#entry + 1] = dump((select(i, ...))) end
            panel[#panel + 1] = table.concat(entry, ' ')
        end
    end
)";

// Each test compares one string: the recorded events in order of arrival with "|" between them, so
// a missing, extra or reordered event fails. Arguments are joined with single spaces, so an empty
// text shows as two spaces in a row.
class PanelMessages : public OutgoingTest
{
protected:
    // The events the frames raise in a session of this version and features.
    // The features are enabled once the game has started (feature 35
    // would change the login).
    std::string eventsOf(uint16_t version, std::vector<int> features, const std::vector<std::string>& frames)
    {
        // The script empties the panel table and replaces the g_game callbacks, so it has to run
        // before the session starts, and a second call in the same test begins with an empty list.
        run(RecordPanelEvents);
        m_closingFrames = frames;
        // The step's action is empty because the messages under test come from the server, not
        // from a call of the client.
        play(version, {}, {{"the frames arrive", [] {}, ""}}, {}, [&] {
            for (const int feature : features)
                g_game.enableFeature(feature);
        });
        // The joined text is left on the Lua stack and popValue takes it off again; with no event
        // recorded it is an empty string.
        g_lua.evaluateExpression("table.concat(panel, '|')");
        return g_lua.popValue<std::string>();
    }
};

TEST_F(PanelMessages, VipsAndTheSupplyStash)
{
    // Numbers are little-endian: item d70b is 0x0bd7, so 3031. This layout of 0xD2 has no
    // description, icon, notify flag or groups, and the event fills them with an empty text, 0,
    // false and {}.
    EXPECT_EQ(eventsOf(1098, {}, {
                  // Added twice: one entry, the later one.
                  "d2 09000000 0200 416c 01",
                  "d2 09000000 0200 426f 00",
                  // A state without feature 35 has no status byte.
                  "d3 09000000",
                  // Without groups 0xD4 is a VIP going offline.
                  "d4 09000000",
                  // A state for an unknown id.
                  "d3 0c000000",
                  "29 0200 d70b 05000000 d80b 01000000 0000",
                  "29 0000 0000",
              }),
              "onAddVip 9 Al 1  0 false {}|onAddVip 9 Bo 0  0 false {}|onVipStateChange 9 1 {}|"
              "onVipStateChange 9 0 {}|onVipStateChange 12 1 {}|onSupplyStashEnter {{3031,5},{3032,1}}|"
              "onSupplyStashEnter {}");
}

TEST_F(PanelMessages, VipsWithEditsStatusAndGroups)
{
    // On the wire the description "d", icon 4 and the notify flag stand before status 2, but the
    // event puts the status right after the name. The state change carries only the id and status
    // 3, so its groups {1,3} are those kept from the add.
    EXPECT_EQ(eventsOf(1098, {35, 52, 96}, {
                  "d2 09000000 0200 416c 0100 64 04000000 01 02 02 01 03",
                  "d3 09000000 03",
                  "d4 02 01 0100 61 01 02 0100 62 00 05",
              }),
              "onAddVip 9 Al 2 d 4 true {1,3}|onVipStateChange 9 3 {1,3}|"
              "onVipGroupChange {{1,a,true},{2,b,false}} 5");
}

TEST_F(PanelMessages, PreySlotsByVersion)
{
    // The byte after the slot picks the layout. State 4 has its bonus values 1, 2, 3 before the
    // monsters and the event has them after; state 6 reads three bonus values that its event
    // leaves out; state 7 raises nothing.
    EXPECT_EQ(eventsOf(1100, {}, {
                  "e8 00 01 2c01",
                  "e8 01 00 01 1000",
                  "e8 02 02 0100 61 00 0000 03 0a00 04 2000 3000",
                  "e8 01 03 02 0100 61 00 0000 0100 62 00 0000 4000",
                  "e8 00 04 01 0200 03 01 0100 61 00 0000 0500",
                  "e8 02 05 0200 0100 0200 0600",
                  "e8 00 06 09 0900 09 0100 0700 0800",
                  "e8 00 07",
                  "e6 01 1400",
                  "e7 02 1500",
                  "e9 e8030000",
              }),
              "onPreyInactive 0 300 0|onPreyLocked 1 1 16 0|onPreyActive 2 a outfit 3 10 4 32 48 0 0|"
              "onPreySelection 1 {a,b} {outfit,outfit} 64 0|"
              "onPreySelectionChangeMonster 0 {a} {outfit} 1 2 3 5 0|onPreyListSelection 2 {1,2} 6 0|"
              "onPreyWildcardSelection 0 {7} 8 0|onPreyFreeRerolls 1 20|onPreyTimeLeft 2 21|"
              "onPreyRerollPrice 1000 0 0");
    // The second version gets a fresh fixture inside the same test. The calls must stay paired and
    // in this order, because the framework runs its own TearDown at the end.
    TearDown();
    SetUp();
    // From the 1100 to the 1300 layout the reroll time grows from two bytes to four (3000 becomes
    // 30000000) and one more byte follows it. The ten bytes after the price's 01 02 are read
    // without reaching the event.
    EXPECT_EQ(eventsOf(1300, {}, {
                  "e8 01 01 10000000 02",
                  "e8 02 02 0100 61 00 0000 03 0a00 04 2000 30000000 07",
                  "e9 e8030000 01 02 00000000 00000000 00 00",
              }),
              "onPreyInactive 1 16 2|onPreyActive 2 a outfit 3 10 4 32 48 0 7|onPreyRerollPrice 1000 1 2");
}

TEST_F(PanelMessages, QuestsTrackersAndRewards)
{
    // Missions carry no id in this quest line, so the event gives 0, and the tracker update has no
    // quest id or name. Impact kind 0 ends after its amount, while kind 2 goes on with 3 and "f".
    // The tracker message with 07 raises nothing.
    EXPECT_EQ(eventsOf(1098, {}, {
                  "f0 0200 0100 0100 61 01 0200 0100 62 00",
                  "f1 0100 01 0100 6d 0100 64",
                  "d0 01 03 01 0500 0100 71 0100 6d 0100 64",
                  "d0 00 0500 0100 6d 0100 64",
                  "d0 07",
                  "cc 00 0a000000",
                  "cc 02 0b000000 03 0100 66",
                  "ce d70b",
                  "e5 01 01000000 01 0100 72 0700",
              }),
              "onQuestLog {{1,a,true},{2,b,false}}|onQuestLine 1 {{0,m,d}}|onQuestTracker 3 {{0,5,q,m,d}}|"
              "onUpdateQuestTracker 0 5  m d|onImpactTracker 0 10 0 |onImpactTracker 2 11 3 f|"
              "onSupplyTracker 3031|onRewardHistory {{1,true,r,7}}");
    TearDown();
    SetUp();
    // At 1410 the mission has its own id, 4, and the tracker update starts with quest id 2 and
    // carries the quest's name.
    EXPECT_EQ(eventsOf(1410, {}, {
                  "f1 0100 01 0400 0100 6d 0100 64",
                  "d0 00 0200 0500 0100 71 0100 6d 0100 64",
              }),
              "onQuestLine 1 {{4,m,d}}|onUpdateQuestTracker 2 5 q m d");
}


TEST_F(PanelMessages, NineTrappersLogOnceAndAreAllRead)
{
    // The capture has to exist before the session, since the line is logged while the list is
    // parsed.
    LogCapture log;
    std::string ids;
    for (int i = 1; i <= 9; ++i)
        ids += fmt::format(" {:02x}000000", i);
    // The quest log after the list shows that all nine ids were read.
    const std::string events = eventsOf(1098, {}, {"87 09" + ids + " f0 0000"});
    const std::string text = log.text();
    EXPECT_EQ(events, "onQuestLog {}");
    size_t count = 0;
    // Each search starts one character past the last hit, so no occurrence is counted twice.
    for (size_t at = text.find("too many trappers"); at != std::string::npos; at = text.find("too many trappers", at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << text;
}

}
