// The forge, imbuement, wheel, blessing, reward, tracker, analyzer and
// notice messages, from hex fixtures, as the g_game events they raise.
// Each message is followed by DC 2A, whose "onTutorialHint 42" shows that
// the handler read exactly its layout.
#include <fmt/format.h>

#include "common/logcapture.h"
#include "features/gamefeatures.h"
#include "game/game.h"
#include "game/protocolgame.h"
#include "lua/luabinder.h"
#include "lua/luainterface.h"
#include "world/creature.h"
#include "world/item.h"
#include "world/localplayer.h"
#include "world/map.h"
#include "wiretest.h"

namespace {

// Tables as {...} with their keys in order (a run 1..n as bare values),
// items as item<id>x<count>, outfits as "outfit".
const char* RecordPanelEvents = R"(
    local function before(a, b)
        if type(a) == type(b) then return a < b end
        return type(a) == 'number'
    end
    local function dump(v)
        if type(v) == 'userdata' then return itemText(v) end
        if type(v) ~= 'table' then return tostring(v) end
        if v.auxType ~= nil then return 'outfit' end
        local keys = {}
        for k in pairs(v) do keys[#keys + 1] = k end
        table.sort(keys, before)
        local run = true
        for i, k in ipairs(keys) do run = run and k == i end
        local parts = {}
        for _, k in ipairs(keys) do
            parts[#parts + 1] = run and dump(v[k]) or (tostring(k) .. '=' .. dump(v[k]))
        end
        return '{' .. table.concat(parts, ',') .. '}'
    end
    local names = { 'forgeData', 'onOpenForge', 'forgeResultData', 'onBrowseForgeHistory',
        'onCloseForgeCloseWindows', 'onOpenImbuementWindow', 'onImbuementWindow', 'onImbuementScroll',
        'onUpdateImbuementTracker', 'onCloseImbuementWindow', 'onDestinyWheel', 'onUpdateBlessDialog',
        'onBlessingsChange', 'onDailyReward', 'onDailyRewardCollectionState', 'onOpenRewardWall',
        'onReceiveExivaOptions', 'onKillTracker', 'onQuickLootContainers', 'onPartyAnalyzer', 'onPassiveData',
        'onPlayerHelpersUpdate', 'onItemInfo', 'onTutorialHint' }
    panel = {}
    for _, name in ipairs(names) do
        g_game[name] = function(...)
            local entry = { name }
            for i = 1, select('#', ...) do entry[#entry + 1] = dump((select(i, ...))) end
            panel[#panel + 1] = table.concat(entry, ' ')
        end
    end
)";

// How the recorder script writes DC 2A: the event's name, a space and the byte 2A as decimal 42.
// If a handler reads one byte too few or too many, the next opcode is no longer DC and this text
// does not come last.
constexpr const char* Hint = "onTutorialHint 42";

// One row of the message table. Both table tests walk the same rows: one parses the hex whole with
// the hint behind it, the other cuts its last byte.
struct Case
{
    // Printed with each failed expectation, because all rows run inside one test and would
    // otherwise look alike.
    const char* name;
    // Goes to useVersion together with the features below. Rows that come in pairs, such as 1199
    // and 1200 or 1315 and 1316, pin the version at which a layout changes.
    uint16_t version;
    // Feature numbers switched on for this row only; eventsOf hands them to useVersion anew for
    // each case.
    std::vector<int> features;
    // The opcode and its payload without the closing hint. Spaces only help the reader: multi-byte
    // numbers are written low byte first, so e803 is 1000.
    std::string hex;
    // The events before the closing hint.
    std::string events;
    // False where the last byte is optional, so a cut message still parses.
    bool cutFails{true};
};

// The time drivenClock reports, in milliseconds. Only the analyzer test moves it, so no test here
// has to wait for real time to pass.
int64_t g_drivenMillis = 0;

// Given to ProtocolGame in SetUp as a plain function pointer, so it can't carry state of its own
// and reads the global above.
int64_t drivenClock()
{
    return g_drivenMillis;
}

} // namespace

// Fixture for messages whose effect is seen through Lua. SetUp replaces the g_game callbacks with
// recorders that append one line each to the Lua table panel; parsing a message fills that table,
// and recorded() turns it into one string and empties it. Expected values are therefore plain
// strings such as "onBlessingsChange 3 1|onTutorialHint 42".
class Panels2 : public WireTest
{
protected:
    // Must finish before the first message is parsed: an event raised before the recorder script
    // has run would not reach panel.
    void SetUp() override
    {
        WireTest::SetUp();
        // The script's dump calls this for every userdata value. It yields the id and count, so an
        // item 101 with count 25 reads item101x25, and a null item reads "nil" instead of being
        // dereferenced.
        g_lua.bindGlobalFunction("itemText", [](const ItemPtr& item) {
            return item ? fmt::format("item{}x{}", item->getId(), item->getCount()) : std::string("nil");
        });
        run(RecordPanelEvents);
        // The clock belongs to the ProtocolGame class and not to one connection, so it also holds
        // for the fresh protocol that the analyzer test creates later.
        ProtocolGame::setAnalyzerClock(&drivenClock);
    }

    // The clock is class-wide and would outlive this fixture, so the pointer is taken back here,
    // before the base class tears down the rest.
    void TearDown() override
    {
        ProtocolGame::setAnalyzerClock(nullptr);
        WireTest::TearDown();
    }

    // Writes the low 32 bits first and the high 32 bits after them, as the wire has them. For 2^32
    // + 5 that is u32(5) followed by u32(1).
    static std::string u64(uint64_t value)
    {
        return u32(static_cast<uint32_t>(value)) + " " + u32(static_cast<uint32_t>(value >> 32));
    }

    // Returns the events since the last call, joined by '|', and starts a new list. Calling it
    // twice in a row gives an empty string the second time, so keep the result if it is needed
    // again. With no events the result is empty as well.
    static std::string recorded()
    {
        // The expression's value waits on the Lua stack until popValue takes it on the next line;
        // nothing may be pushed between the two.
        g_lua.evaluateExpression("table.concat(panel, '|')");
        const std::string text = g_lua.popValue<std::string>();
        // The recorders look up the global panel on each call, so they go on writing to the new
        // table after this assignment.
        run("panel = {}");
        return text;
    }

    // The events of the messages, each parsed as one message of its own.
    std::string eventsOf(uint16_t version, const std::vector<int>& features, const std::vector<std::string>& hexes)
    {
        // The first message started the game; versions change offline.
        if (g_game.isOnline())
            g_game.processGameEnd();
        // Comes after the game has ended and before any parsing, since the version and features
        // decide which handler an opcode gets and which bytes that handler expects.
        useVersion(version, features);
        for (const std::string& hex : hexes)
            parse(hex);
        // Collects the events of all the messages together, in the order they were raised.
        return recorded();
    }

    // An imbuement as the server lists it from 1510: tier 1, one source.
    static std::string tieredImbuement(uint32_t id)
    {
        // In wire order: id, name, description, tier, image id, duration, number of sources, then
        // the source's item id, description and count, and last the cost. The expected tables also
        // hold group, premiumOnly, protectionCost and successRate, which have no bytes of their
        // own here: tier 1 shows up as "Intricate", and the others as false, 0 and 100.
        return u32(id) + " " + str("Vamp") + " " + str("life") + " 01 " + u16(7) + " " + u32(3600) + " 01 " +
               u16(wiretypes::Coins) + " " + str("fang") + " " + u16(25) + " " + u32(5000);
    }

    // A member because the rows are built with the fixture's protected helpers, such as u64.
    static std::vector<Case> messageCases();
    void blessAndHarmonize(uint16_t version, const std::string& flag);
};

// The table behind the first two tests. Expected tables are written with sorted keys, so a field
// added to an event changes the text of every row that raises it. An empty events string means
// that the message is read in full but reaches none of the recorded callbacks. Rows in pairs show
// a layout change: item information with count bytes 05 gives 5, while with feature 104 the count
// takes two bytes and 05 01 gives 0x0105, which is 261. Likewise the dust caps e8 c8 are 232 and
// 200, and e803 c800 are 1000 and 200.
std::vector<Case> Panels2::messageCases()
{
    // 4294967301, chosen by its high half: a reader that kept only 32 bits would report 5, and the
    // forge rows would fail.
    const std::string price = u64((uint64_t{1} << 32) + 5);
    const std::string bob = str("Bob");
    return {
        // Forge data.
        {"forge data without dust tables",
         1316,
         {119},
         "86 01 05 01 03 " + price + " ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff",
         "forgeData "
         "{classPrices={{classId=5,tiers={{price=4294967301,tier=3}}}},convergenceDustFusion=0,convergenceDustTransfer="
         "0,convergenceFusionPrices={},convergenceTransferPrices={},dustPercent=0,dustPercentUpgrade=0,dustToSliver=0,"
         "fusionChanceBase=0,fusionChanceImproved=0,fusionGrades={},fusionReduceTierLoss=0,hasConvergence=true,"
         "maxDustCap=0,maxDustLevel=0,normalDustFusion=0,normalDustTransfer=0,sliverToCore=0}"},
        {"forge data without dust tables or convergence before wide caps",
         1315,
         {},
         "86 00 ff ff ff ff ff ff ff ff ff ff ff",
         "forgeData "
         "{classPrices={},convergenceFusionPrices={},convergenceTransferPrices={},dustPercent=0,dustPercentUpgrade=0,"
         "dustToSliver=0,fusionChanceBase=0,fusionChanceImproved=0,fusionGrades={},fusionReduceTierLoss=0,"
         "hasConvergence=false,maxDustCap=0,maxDustLevel=0,normalDustFusion=0,normalDustTransfer=0,sliverToCore=0}"},
        {"forge data with narrow dust caps",
         1315,
         {93},
         "86 00 01 02 03 0a 0b 0c 0d e8 c8 01 02 03 04 05",
         "forgeData "
         "{classPrices={},convergenceFusionPrices={},convergenceTransferPrices={},dustPercent=10,dustPercentUpgrade=13,"
         "dustToSliver=11,fusionChanceBase=3,fusionChanceImproved=4,fusionGrades={{exaltedCores=3,tier=2}},"
         "fusionReduceTierLoss=5,hasConvergence=false,maxDustCap=200,maxDustLevel=232,normalDustFusion=1,"
         "normalDustTransfer=2,sliverToCore=12}"},
        {"forge data with wide dust caps",
         1316,
         {93},
         "86 00 00 0a 0b 0c 0d e803 c800 01 02 03 04 05",
         "forgeData "
         "{classPrices={},convergenceFusionPrices={},convergenceTransferPrices={},dustPercent=10,dustPercentUpgrade=13,"
         "dustToSliver=11,fusionChanceBase=3,fusionChanceImproved=4,fusionGrades={},fusionReduceTierLoss=5,"
         "hasConvergence=false,maxDustCap=200,maxDustLevel=1000,normalDustFusion=1,normalDustTransfer=2,sliverToCore="
         "12}"},
        {"forge data with convergence",
         1316,
         {93, 119},
         "86 00 00 01 02 " + price + " 00 0a 0b 0c 0d e803 c800 01 11 02 12 03 04 05",
         "forgeData "
         "{classPrices={},convergenceDustFusion=17,convergenceDustTransfer=18,convergenceFusionPrices={{price="
         "4294967301,tier=2}},convergenceTransferPrices={},dustPercent=10,dustPercentUpgrade=13,dustToSliver=11,"
         "fusionChanceBase=3,fusionChanceImproved=4,fusionGrades={},fusionReduceTierLoss=5,hasConvergence=true,"
         "maxDustCap=200,maxDustLevel=1000,normalDustFusion=1,normalDustTransfer=2,sliverToCore=12}"},
        // Results, history and the open forge.
        {"a fusion result",
         1281,
         {},
         "8a 01 01 00 " + u16(3000) + " 02 " + u16(3001) + " 03 ff",
         "forgeResultData "
         "{actionType=1,bonus=0,convergence=true,coreCount=0,leftItemId=3000,leftTier=2,rightItemId=3001,rightTier=3,"
         "success=false}"},
        {"a result with cores",
         1281,
         {},
         "8a 00 00 01 " + u16(3000) + " 02 " + u16(3001) + " 03 02 07",
         "forgeResultData "
         "{actionType=0,bonus=2,convergence=false,coreCount=7,leftItemId=3000,leftTier=2,rightItemId=3001,rightTier=3,"
         "success=true}"},
        {"a result that replaces the left item",
         1281,
         {},
         "8a 02 01 01 " + u16(3000) + " 02 " + u16(3001) + " 03 05 " + u16(9999) + " 04",
         "forgeResultData "
         "{actionType=2,bonus=5,convergence=true,coreCount=0,leftItemId=9999,leftTier=4,rightItemId=3001,rightTier=3,"
         "success=true}"},
        {"a result without more bytes",
         1281,
         {},
         "8a 02 00 00 " + u16(3000) + " 02 " + u16(3001) + " 03 09",
         "forgeResultData "
         "{actionType=2,bonus=9,convergence=false,coreCount=0,leftItemId=3000,leftTier=2,rightItemId=3001,rightTier=3,"
         "success=false}"},
        {"the open forge",
         1281,
         {},
         "87 0100 09 " + u16(3000) + " 02 " + u16(4) + " 0200 00 01 " + u16(3001) + " 01 " + u16(1) + " 01 0100 " +
             u16(3002) + " 03 " + u16(2) + " 0100 " + u16(3003) + " " + u16(1) + " 00 " + u16(100),
         "onOpenForge "
         "{convergenceFusion={{},{{count=1,id=3001,tier=1}}},convergenceTransfers={},dustLevel=100,fusionItems={{count="
         "4,id=3000,tier=2}},transfers={{donors={{count=2,id=3002,tier=3}},receivers={{count=1,id=3003,tier=0}}}}}"},
        {"the forge history",
         1281,
         {},
         "88 0100 0200 01 " + u32(1700000000) + " 01 " + str("fused") + " 02",
         "onBrowseForgeHistory 1 2 1 {{actionType=1,bonus=2,createdAt=1700000000,description=fused}}"},
        {"the forge closes", 1281, {}, "89", "onCloseForgeCloseWindows", false},
        // Imbuements.
        {"an imbuement window before modes",
         1281,
         {},
         "eb " + u16(wiretypes::Common) + " 02 00 00 0000 00000000",
         "onImbuementWindow 103 2 {} {} {}"},
        {"the imbuement window opens",
         1510,
         {},
         "eb 00 00 " + u16(17) + " " + u32(70000),
         "onOpenImbuementWindow 17 70000"},
        {"the imbuement scroll",
         1510,
         {},
         "eb 02 00 00 00 0100 " + tieredImbuement(9) + " 01000000 " + u16(wiretypes::Coins) + " " + u16(3),
         "onImbuementScroll "
         "{{cost=5000,description=life,duration=3600,group=Intricate,id=9,imageId=7,name=Vamp,premiumOnly=false,"
         "protectionCost=0,sources={{description=fang,item=item101x25}},successRate=100}} {item101x3}"},
        {"an imbuement window of another mode", 1510, {}, "eb 03 00", "", false},
        {"an imbuement window with slots",
         1510,
         {},
         "eb 01 00 " + u16(wiretypes::Common) + " 03 01 " + tieredImbuement(1) + " " + u32(60) + " " + u32(2) +
             " 00 01 " + tieredImbuement(2) + " " + u32(61) + " " + u32(3) + " 0000 00000000",
         "onImbuementWindow 103 3 "
         "{0={{cost=5000,description=life,duration=3600,group=Intricate,id=1,imageId=7,name=Vamp,premiumOnly=false,"
         "protectionCost=0,sources={{description=fang,item=item101x25}},successRate=100},60,2},2={{cost=5000,"
         "description=life,duration=3600,group=Intricate,id=2,imageId=7,name=Vamp,premiumOnly=false,protectionCost=0,"
         "sources={{description=fang,item=item101x25}},successRate=100},61,3}} {} {}"},
        // Only flag 1 carries an imbuement in the window (the tracker takes any non-zero flag).
        {"an imbuement window whose slot flag is not 1",
         1510,
         {},
         "eb 01 00 " + u16(wiretypes::Common) + " 01 02 0000 00000000",
         "onImbuementWindow 103 1 {} {} {}"},
        {"the imbuement tracker",
         1098,
         {},
         "5d 01 02 " + u16(wiretypes::Common) + " 03 01 " + str("Void") + " 0a00 " + u32(120) + " 01 00 01 " +
             str("Frost") + " 0b00 " + u32(90) + " 00",
         "onUpdateImbuementTracker "
         "{{item=item103x1,slot=2,slots={1={duration=120,iconId=10,id=0,name=Void,state=true},3={duration=90,iconId=11,"
         "id=2,name=Frost,state=false}},totalSlots=3}}"},
        {"an imbuement tracker slot of flag 2",
         1098,
         {},
         "5d 01 00 " + u16(wiretypes::Common) + " 01 02 " + str("Void") + " 0a00 " + u32(120) + " 01",
         "onUpdateImbuementTracker "
         "{{item=item103x1,slot=0,slots={{duration=120,iconId=10,id=0,name=Void,state=true}},totalSlots=1}}"},
        {"the imbuement window closes", 1098, {}, "ec", "onCloseImbuementWindow", false},
        // Blessings and rewards.
        {"the blessing dialog",
         1281,
         {},
         "9b 01 0100 02 01 01 02 03 04 05 06 07 08 09 01 " + u32(1600000000) + " 03 " + str("blessed"),
         "onUpdateBlessDialog "
         "{aol=9,blesses={{blessBitwise=1,playerBlessCount=2,store=1}},equipPveLoss=7,equipPvpLoss=6,logs={{"
         "colorMessage=3,historyMessage=blessed,timestamp=1600000000}},premium=1,promotion=2,pveExpLoss=5,pvpMaxXpLoss="
         "4,pvpMinXpLoss=3,skull=8,totalBless=1}"},
        {"blessings before their flag", 1199, {}, "9c 0300", "onBlessingsChange 3 0"},
        {"blessings with their flag", 1200, {}, "9c 0300 01", "onBlessingsChange 3 1"},
        {"a daily reward without days",
         1281,
         {},
         "e4 00 00 05",
         "onDailyReward {bonuses={},days=0,freeRewards={},maxUnlockableDragons=5,premiumRewards={}}"},
        {"a daily reward of one day",
         1281,
         {},
         "e4 01 02 03 02 05 03 " + u16(0x1234) + " 09 01 01 01 " + u16(wiretypes::Coins) + " " + str("gold") + " " +
             u32(10) + " 01 " + str("shrine") + " 07 02",
         "onDailyReward "
         "{bonuses={{id=7,name=shrine}},days=1,freeRewards={{bundleItems={{bundleType=2,count=5,itemId=0,name=Prey "
         "Wildcards},{bundleType=3,count=0,itemId=4660,name=XP "
         "Boost},{bundleType=9,count=0,itemId=0,name=}},itemsToSelect=0,redeemMode=2,selectableItems={}}},"
         "maxUnlockableDragons=2,premiumRewards={{bundleItems={},itemsToSelect=1,redeemMode=1,selectableItems={{itemId="
         "101,name=gold,weight=10}}}}}"},
        {"the collection state", 1281, {}, "de 04", "onDailyRewardCollectionState 4"},
        {"a reward wall without a message",
         1281,
         {},
         "e2 01 " + u32(2) + " 03 00 ff " + u32(6) + " " + u16(5) + " " + u16(8),
         "onOpenRewardWall 1 2 3 0  5 6 8"},
        {"a reward wall with a message and no flag",
         1281,
         {},
         "e2 01 " + u32(2) + " 03 01 " + str("hi") + " 00 " + u16(8),
         "onOpenRewardWall 1 2 3 1 hi 0 0 8"},
        {"a reward wall with a message and a flag",
         1281,
         {},
         "e2 01 " + u32(2) + " 03 01 " + str("hi") + " 01 " + u16(5) + " " + u16(8),
         "onOpenRewardWall 1 2 3 1 hi 5 0 8"},
        // Trackers, helpers and item information.
        {"exiva options",
         1281,
         {},
         "ca 01 00 01 00 00 02 0100 " + bob + " 0000 0000 0000",
         "onReceiveExivaOptions true false true false false true {Bob} {} {} {}"},
        {"the kill tracker",
         1098,
         {},
         "d1 " + str("Rat") + " 00 0000 01 " + u16(wiretypes::Common),
         "onKillTracker Rat outfit {item103x1}"},
        {"loot containers before their second number",
         1331,
         {},
         "c0 01 01 05 " + u16(300),
         "onQuickLootContainers true {{5,300,0}}"},
        {"loot containers with their second number",
         1332,
         {},
         "c0 00 01 05 " + u16(300) + " " + u16(301),
         "onQuickLootContainers false {{5,300,301}}"},
        {"passive data", 1281, {}, "5e 00 00 " + u32(5) + " " + u32(9) + " 01", "onPassiveData 5 9 true"},
        {"passive data of kind 1", 1281, {}, "5e 00 01 aa bb", ""},
        {"passive data of kind 2", 1281, {}, "5e 00 02", "", false},
        {"harmony without a player", 1281, {}, "c1 00 03", ""},
        {"serene without a player", 1281, {}, "c1 01 01", ""},
        {"harmony of kind 2", 1281, {}, "c1 02 05", ""},
        {"harmony of another kind", 1281, {}, "c1 03", "", false},
        {"helpers of an unknown creature", 1281, {}, "94 " + u32(99) + " " + u16(3), ""},
        {"item information",
         1098,
         {},
         "f4 01 " + u16(wiretypes::Coins) + " 05 " + str("coins"),
         "onItemInfo {{item101x5,coins}}"},
        {"item information with wide counts",
         1098,
         {104},
         "f4 01 " + u16(wiretypes::Coins) + " 0501 " + str("coins"),
         "onItemInfo {{item101x261,coins}}"},
        // Notices that are read and dropped.
        {"an item list before tiers", 1280, {}, "cd 0100 " + u16(wiretypes::Common) + " " + u32(5), ""},
        {"an item list of unclassified items",
         1281,
         {},
         "cd 0200 " + u16(wiretypes::Common) + " " + u64(5) + " 0000 " + u64(6),
         ""},
        {"a kind and id notice", 1281, {95}, "85 02 3412", ""},
        {"a kind notice without an id", 1281, {95}, "85 03", "", false},
        {"a byte list notice", 1281, {}, "63 03000000 aa bb cc", ""},
        {"a double pair notice", 1200, {}, "af " + u64(1) + " " + u64(2), ""},
        {"an id and flag notice", 1281, {}, "98 " + u32(7) + " 01", ""},
        // The opcodes' older meanings stay below their gates.
        {"0x86 before the forge is a creature mark", 1280, {}, "86 " + u32(5) + " 07", ""},
        {"0x87 before the forge lists trappers", 1280, {}, "87 01 " + u32(5), ""},
        {"0x85 without feature 95 is a missile",
         1281,
         {},
         "85 " + pos(100, 100, 7) + " " + pos(101, 100, 7) + " 01",
         ""},
        {"0xAF before 1200 removes a rule violation", 1199, {}, "af " + str("Bob"), ""},
    };
}

// Checks two things with one comparison: the events raised, and the position at which the handler
// stopped reading. The hint sits in the same message right behind the payload, so it is only
// recognised if the handler stopped exactly in front of it.
TEST_F(Panels2, EveryMessageRaisesItsEventAndReadsExactlyItsLayout)
{
    for (const Case& c : messageCases()) {
        // A row without events expects the hint alone. Joining unconditionally would put a '|' in
        // front of it, which recorded() does not produce for a single entry.
        const std::string expected = c.events.empty() ? Hint : c.events + "|" + Hint;
        EXPECT_EQ(eventsOf(c.version, c.features, {c.hex + " dc 2a"}), expected) << c.name;
    }
}

// Takes the last byte off each message and expects no event at all. This holds a handler to
// reading its whole layout before it raises anything, so that scripts never see half-read data.
TEST_F(Panels2, ACutMessageRaisesNoEventAndTakesTheExceptionPath)
{
    for (const Case& c : messageCases()) {
        // Some of these rows consist of the opcode alone, such as 89, so the cut would leave
        // nothing to parse; others end in a byte the handler can do without. Neither runs out of
        // data in the way this test checks.
        if (!c.cutFails)
            continue;
        std::string hex = c.hex;
        // The next step removes two characters and counts on both being digits of the last byte. A
        // space at the end would make it remove only half a byte.
        while (hex.back() == ' ')
            hex.pop_back();
        // Two hex digits are one byte: "de 04" becomes "de ", an opcode without its value. No hint
        // is appended here, because its DC would be read in place of the byte just removed.
        hex.resize(hex.size() - 2);
        std::string events;
        size_t errors = 0;
        {
            // The capture lives only inside this block, so the count is copied out before it ends
            // and covers this one row.
            LogCapture log;
            events = eventsOf(c.version, c.features, {hex});
            // The failure is expected as a log line and not as an exception that reaches the test.
            errors = log.count("InputMessage eof reached");
        }
        EXPECT_EQ(events, "") << c.name;
        // Exactly one: the message is given up at the first read past its end and not tried again.
        EXPECT_EQ(errors, 1) << c.name;
    }
}

namespace {

// The wheel of player 7 up to its supreme-upgrade list: one scroll, one
// active gem, a plain gem and a supreme one, one basic upgrade given twice.
std::string wheelBody(const std::string& afterScroll, const std::string& afterScrolls)
{
    // Opcode, player id 7, a 1 for a wheel that can be viewed, the values 2 and 3, then 100 and 5
    // as two-byte numbers. The same numbers open the expected event as "7 1 2 3 100 5".
    std::string hex = "5f 07000000 01 02 03 6400 0500";
    // Each of the 36 slots is a two-byte number equal to its index, so a swapped or skipped slot
    // shows at once. Indexes up to 35 fit the low byte; slot 35 is written 2300.
    for (int slot = 0; slot < 36; ++slot)
        hex += fmt::format(" {:02x}00", slot);
    // One scroll with id 42. The first parameter is the byte behind that scroll's id, the second
    // the byte behind the whole list; both are empty for protocols that do not send them.
    hex += " 0100 2a00" + afterScroll + afterScrolls;
    hex += " 01 0300";
    // Two gems: 11 is of type 0 and ends after its lesser bonus 4, while 12 is of type 2 and
    // carries 5, 6 and 7 for lesser, regular and supreme. The expected event gives the first gem 0
    // for the two bonuses it does not send.
    hex += " 0200 0b00 00 01 00 04  0c00 01 02 02 05 06 07";
    // Two pairs for the same upgrade 4, first with 1 and then with 9. The later one wins, which
    // gives {4=9}. The closing 00 is the empty supreme list, and anything a caller adds comes
    // right after it.
    hex += " 02 04 01 04 09 00";
    return hex;
}

// The list as dump writes it for the slots of wheelBody: {0,1,2,...,35}. The values start at 0 but
// the Lua keys at 1, so they form a run and are written without keys.
std::string investedPoints()
{
    std::string list;
    for (int slot = 0; slot < 36; ++slot)
        list += (slot ? "," : "") + std::to_string(slot);
    return "{" + list + "}";
}

} // namespace

// Runs the same wheel through several protocol versions. The event must be identical in all of
// them, since the optional bytes are read but not passed on; only the number of warnings tells
// whether bytes were left over.
TEST_F(Panels2, TheWheelReadsItsOptionalBytesOnlyWhenPresentAndEatsTheRest)
{
    const std::string wheel = "onDestinyWheel 7 1 2 3 100 5 " + investedPoints() +
                              " {42} {3} {{gemDomain=1,gemID=11,gemType=0,lesserBonus=4,locked=0,regularBonus=0,"
                              "supremeBonus=0},{gemDomain=2,gemID=12,gemType=2,lesserBonus=5,locked=1,regularBonus=6,"
                              "supremeBonus=7}} {4=9} {} 0|" +
                              Hint;
    // One protocol version with the optional bytes it is sent. The three strings go into the body
    // at different places, and empty means that the byte is not sent.
    struct WheelCase
    {
        uint16_t protocol;
        std::string afterScroll;
        std::string afterScrolls;
        // Added behind the supreme list, where 1510 may have one more byte and the earlier
        // protocols have none.
        std::string tail;
        // Either 0 or 2: leftover bytes are logged as two lines, one with their number and one
        // with their hex.
        size_t warnings;
    };
    // From 1500 a scroll's byte and the one after the scrolls are read
    // whenever bytes follow; the last optional byte (1510) only when present.
    const std::vector<WheelCase> cases = {
        {1499, "", "", "", 0},
        {1500, " 05", " 01", "", 0},
        {1510, " 05", " 01", "", 0},
        {1510, " 05", " 01", " 03", 0},
        // A byte after the list is left over where no optional byte is due.
        {1499, "", "", " 05", 2},
        {1500, " 05", " 01", " 05", 2},
    };
    for (const WheelCase& c : cases) {
        // Resets the client version for each row; the line below then moves only the protocol
        // version, which is what the wheel's optional bytes depend on.
        useVersion(1281, {});
        g_game.setProtocolVersion(c.protocol);
        std::string events;
        size_t warnings = 0;
        {
            LogCapture log;
            parse(wheelBody(c.afterScroll, c.afterScrolls) + c.tail);
            // Sent as a message of its own, unlike in the table. The wheel drops whatever is left
            // in its message, so a DC 2A behind it would be thrown away and logged as extra bytes.
            parse("dc 2a");
            events = recorded();
            warnings = log.count("WARNING");
        }
        EXPECT_EQ(events, wheel) << c.protocol << c.afterScroll << c.tail;
        EXPECT_EQ(warnings, c.warnings) << c.protocol << c.afterScroll << c.tail;
        // Ends the game that parsing started, because the next round changes the version and that
        // is done offline.
        if (g_game.isOnline())
            g_game.processGameEnd();
    }

    g_game.setProtocolVersion(1510);
    LogCapture log;
    // The 03 is taken as the optional byte of 1510, which leaves DE AD BE EF, exactly four bytes,
    // for the two log lines checked below.
    parse(wheelBody(" 05", " 01") + " 03 de ad be ef");
    parse("dc 2a");
    const std::string events = recorded();
    const std::string text = log.text();
    EXPECT_EQ(events, wheel);
    // The log text is matched byte for byte, with its accents and line end, so a change to the
    // wording in the handler has to be made here too.
    EXPECT_NE(text.find("[Wheel] Restaram 4 bytes após parseOpenWheelWindow (descartados).\n"), std::string::npos)
        << text;
    // Every byte is followed by a space, the last one included, hence the space before the line
    // end.
    EXPECT_NE(text.find("[Wheel] Bytes extras (hex): DE AD BE EF \n"), std::string::npos) << text;
}

// The five bytes behind the opcode are the player id and a 0. The event still has all 13
// arguments, with zeros and empty tables, so a script can use one signature for both forms. Here
// the hint can share the message, as this short form leaves the bytes behind it alone.
TEST_F(Panels2, AWheelThatCannotBeViewedIsFiveBytesAndStillRaisesItsEvent)
{
    EXPECT_EQ(eventsOf(1310, {}, {"5f 07000000 00 dc 2a"}),
              "onDestinyWheel 7 0 0 0 0 0 {} {} {} {} {} {} 0|" + std::string(Hint));
}

// The hint closes every message, including those whose event is held back, which shows that a
// throttled message is still consumed up to its end.
TEST_F(Panels2, TheAnalyzerPassesOnAtMostOneMessageASecondStartingWithTheFirst)
{
    useVersion(1281, {});
    // A fresh protocol: its first message passes whatever the clock reads.
    m_protocol = std::make_shared<ProtocolGame>();
    // One member, id 9, with four 64-bit amounts in the order loot, supply, damage, healing, then
    // the list of names. The loot is 2^32 + 1, so losing its high half would show as 1.
    const std::string analyzer = "2b " + u32(1) + " " + u32(2) + " 03 01 " + u32(9) + " 01 " +
                                 u64((uint64_t{1} << 32) + 1) + " " + u64(2) + " " + u64(3) + " " + u64(4) + " 01 01 " +
                                 u32(9) + " " + str("Al") + " dc 2a";
    std::vector<std::string> seen;
    // 0 passes as the first message, 400 and 900 are too early, and 1000 passes because it is a
    // full second after 0. If the second were counted from the last message received instead of
    // the last one passed on, 1000 would be only 100 ms after 900 and would be dropped. It also
    // shows that exactly one second is enough.
    for (const int64_t millis : {0, 400, 900, 1000}) {
        g_drivenMillis = millis;
        parse(analyzer);
        // Read after each message, so every entry holds the events of one point in time.
        seen.push_back(recorded());
    }
    const std::string event = "onPartyAnalyzer 1 2 3 {{damage=3,healing=4,highlight=1,loot=4294967297,memberID=9,"
                              "supply=2}} {{memberID=9,memberName=Al}}|" +
                              std::string(Hint);
    EXPECT_EQ(seen, (std::vector<std::string>{event, Hint, Hint, event}));
}

// Both messages announce 4294967295 entries with only two bytes behind the count. Reserving room
// for that many first would ask for gigabytes, so the count has to be held against the unread
// bytes and end in the ordinary end-of-message error.
TEST_F(Panels2, CountsBeyondTheUnreadBytesFailBeforeAnythingIsReserved)
{
    // The first is an imbuement scroll with no imbuements and a huge item count, the second the
    // byte list that the table otherwise reads and drops.
    for (const std::string& hex :
         {std::string("eb 02 00 00 00 0000 ffffffff 0000"), std::string("63 ffffffff aa bb")}) {
        std::string events;
        size_t errors = 0;
        {
            LogCapture log;
            events = eventsOf(1510, {}, {hex});
            errors = log.count("InputMessage eof reached");
        }
        EXPECT_EQ(events, "") << hex;
        EXPECT_EQ(errors, 1) << hex;
    }
}

// The counterpart of the table's row for an unknown creature: the same bytes raise an event once a
// creature with that id is on the map. The id only serves the lookup; the event carries just the
// 3.
TEST_F(Panels2, HelpersOfACreatureOnTheMapReachTheGame)
{
    const auto creature = std::make_shared<Creature>();
    // Has to be the id in the message below, which is how the handler finds the creature.
    creature->setId(99);
    g_map.addCreature(creature);
    EXPECT_EQ(eventsOf(1281, {}, {"94 " + u32(99) + " " + u16(3) + " dc 2a"}),
              "onPlayerHelpersUpdate 3|" + std::string(Hint));
}

// Blessings, harmony and serene in a session of this version: the
// player's own event comes before g_game's, harmony's kind 2 changes
// nothing.
void Panels2::blessAndHarmonize(uint16_t version, const std::string& flag)
{
    // From 1200 the frames are numbered.
    useVersion(version, version >= 1200 ? std::vector<int>{GameFeatures::FeatureProtocolChecksum,
                                                           GameFeatures::FeatureSequencedPackets}
                                        : std::vector<int>{});
    // The callback below runs more than once during the session, and the hook must be set only the
    // first time.
    bool hooked = false;
    // Five messages in one packet: blessings 5, harmony 4, serene on, kind 2 with a 9, and the
    // hint. The callback tells playSession when it is done.
    playSession({"9c 0500" + flag + " c1 00 04 c1 01 01 c1 02 09 dc 2a"}, [&] {
        // The player exists from the login on, before any message.
        if (!hooked && g_game.getLocalPlayer()) {
            // Makes the player reachable from Lua as "me", so the script below can give this one
            // object its own onBlessingsChange.
            g_lua.pushObject(g_game.getLocalPlayer()->asLuaObject());
            g_lua.setGlobal("me");
            // Writes to the same panel list as the g_game recorders, which is what makes the order
            // of the two events visible.
            run("me.onBlessingsChange = function(self, new, old) panel[#panel + 1] = 'player ' .. new .. ' ' .. old "
                "end");
            hooked = true;
        }
        // True once the hint, the packet's last message, is the newest entry. While panel is still
        // empty this compares nil with a string and is simply false.
        g_lua.evaluateExpression("panel[#panel] == 'onTutorialHint 42'");
        return g_lua.popValue<bool>();
    });
    const LocalPlayerPtr player = g_game.getLocalPlayer();
    // Leaves only this helper when it fails; the calling test goes on to its own check of the
    // recorded events.
    ASSERT_TRUE(player);
    EXPECT_EQ(player->getBlessings(), 5);
    // Still 4: the 9 sent afterwards with kind 2 was read but did not replace it.
    EXPECT_EQ(player->getHarmony(), 4);
    EXPECT_TRUE(player->isSerene());
}

// Without the flag byte, g_game's event gets 0 as its second argument. The player's event reads
// new value, then old, so "5 0" there means a change from 0 to 5.
TEST_F(Panels2, BlessingsBeforeTheirFlagBlessThePlayer)
{
    blessAndHarmonize(1199, "");
    EXPECT_EQ(recorded(), "player 5 0|onBlessingsChange 5 0|" + std::string(Hint));
}

// The flag is 2 and not 1, so the expected "5 2" shows that the byte is passed on as a number and
// not reduced to true or false. The player's own event does not carry it.
TEST_F(Panels2, BlessingsWithTheirFlagBlessThePlayer)
{
    blessAndHarmonize(1200, " 02");
    EXPECT_EQ(recorded(), "player 5 0|onBlessingsChange 5 2|" + std::string(Hint));
}
