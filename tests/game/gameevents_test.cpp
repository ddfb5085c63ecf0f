// What the game keeps of the world's messages before it tells Lua: the
// open containers, the inventory, the modes and the VIP list.
#include "features/gamefeatures.h"
#include "game/game.h"
#include "game/gameluacasts.h"
#include "gamesessiontest.h"
#include "lua/luabinder.h"
#include "lua/luainterface.h"
#include "lua/luavaluecasts.h"
#include "world/container.h"
#include "world/item.h"
#include "world/localplayer.h"

namespace {

// Every g_game event these tests raise, and each container's open and
// close, recorded as "name arg ..." with objects by their Lua names.
const char* RecordWorldEvents = R"(
    local function describe(value)
        if type(value) == 'userdata' then return names[value] or 'object' end
        if type(value) == 'table' then
            local parts = {}
            for i = 1, #value do parts[i] = describe(value[i]) end
            return '{' .. table.concat(parts, ',') .. '}'
        end
        return tostring(value)
    end
    names = {}
    function record(name, ...)
        local entry = { name }
        for i = 1, select('#', ...) do entry[#entry + 1] = describe(select(i, ...)) end
        events[#events + 1] = table.concat(entry, ' ')
    end
    for _, name in ipairs({ 'onFightModeChange', 'onChaseModeChange', 'onSafeFightChange', 'onPVPModeChange',
        'onVipStateChange', 'onAddVip', 'onOpenOutfitWindow', 'onOpenPvpSituationsChange',
        'onUnjustifiedPointsChange' }) do
        g_game[name] = function(...) record(name, ...) end
    end
)";

// Calls the game's process functions directly, without messages, and compares the Lua events they
// raise with the state the game keeps afterwards.
class GameEventsTest : public GameSessionTest
{
protected:
    void SetUp() override
    {
        // The base creates the Lua state, the tables `events` and `g_game`, and the class Thing
        // that Item derives from, so it has to run before the rest.
        GameSessionTest::SetUp();
        g_lua.registerClass<Item, Thing>();
        g_lua.registerClass<Container>();
        run(RecordWorldEvents);
    }

    // Opens a container whose Lua object records its open and close events
    // under `name`.
    static ContainerPtr open(uint8_t id, const std::string& name)
    {
        // The id and the name are what the tests vary; the other arguments stay fixed. The
        // container is then fetched by id, so a test works with the object the game really stored.
        g_game.processOpenContainer(id, nullptr, name, 20, false, {}, true, false, 0, 0);
        return g_game.getContainer(id);
    }
};

// The container's events need their handlers before the open: a handler
// on the class table sees every container.
TEST_F(GameEventsTest, AnOpenOnAUsedIdOpensTheNewContainerBeforeTheOldOneCloses)
{
    // `Container or {}` keeps an existing class table instead of replacing it. `previous` is nil
    // unless the id was in use, and the record then says "nil".
    run(R"(
        Container = Container or {}
        function Container.onOpen(self, previous) record('onOpen', self:getName(), previous and previous:getName() or 'nil') end
        function Container.onClose(self) record('onClose', self:getName()) end
    )");
    // The handlers call getName, so it must be bound before the first open.
    g_lua.bindClassFunctions<Container>({{"getName", &Container::getName}});
    const ContainerPtr first = open(3, "bag");
    const ContainerPtr second = open(3, "backpack");
    // While "backpack" opens, "bag" is still open and is handed over as the previous container;
    // its own close comes last.
    EXPECT_EQ(events(), "onOpen bag nil|onOpen backpack bag|onClose bag");
    EXPECT_TRUE(first->isClosed());
    EXPECT_FALSE(second->isClosed());
    // The late close of the old container must not empty id 3, which already belongs to the new
    // one.
    EXPECT_EQ(g_game.getContainer(3), second);
}

TEST_F(GameEventsTest, ACloseOfAnUnknownIdLeavesAFreeEntryAndItemMessagesForItChangeNothing)
{
    g_game.processCloseContainer(7);
    g_game.processContainerAddItem(8, Item::create(100), 0);
    // A reference to the game's own map, so the checks further down see later changes without
    // asking again.
    const auto& containers = g_game.getContainers();
    ASSERT_EQ(containers.count(7), 1u);
    // The id is present but holds null. Code that walks the containers has to expect such entries,
    // and a count of entries is not a count of open containers.
    EXPECT_FALSE(containers.at(7));
    ASSERT_EQ(containers.count(8), 1u);
    EXPECT_FALSE(containers.at(8));
    EXPECT_FALSE(g_game.getContainer(7));

    // A free entry is no obstacle to an open. Closing puts null back under the id instead of
    // erasing it.
    const ContainerPtr bag = open(7, "bag");
    g_game.processCloseContainer(7);
    EXPECT_TRUE(bag->isClosed());
    ASSERT_EQ(containers.count(7), 1u);
    EXPECT_FALSE(containers.at(7));
}

TEST_F(GameEventsTest, AResetClosesEveryOpenContainer)
{
    const ContainerPtr bag = open(1, "bag");
    // Unlike a single close, the reset leaves no free entries behind: the map itself is empty
    // afterwards.
    g_game.resetGameStates();
    EXPECT_TRUE(bag->isClosed());
    EXPECT_TRUE(g_game.getContainers().empty());
}

TEST_F(GameEventsTest, PlayerModesRaiseAllFourEventsEveryTime)
{
    g_game.processPlayerModes(2, 0, true, 0);
    g_game.processPlayerModes(1, 1, false, 3);
    // The order is fight, chase, safe fight, PVP for both calls. Modes of value 0 are reported
    // like the others, so a handler cannot take an event as a sign of a change.
    EXPECT_EQ(events(), "onFightModeChange 2|onChaseModeChange 0|onSafeFightChange true|onPVPModeChange 0|"
                        "onFightModeChange 1|onChaseModeChange 1|onSafeFightChange false|onPVPModeChange 3");
    EXPECT_EQ(g_game.getFightMode(), 1);
    EXPECT_EQ(g_game.getChaseMode(), 1);
    EXPECT_FALSE(g_game.isSafeFight());
    EXPECT_EQ(g_game.getPVPMode(), 3);
}

TEST_F(GameEventsTest, AVipStateForAnUnknownIdMakesAnEmptyEntry)
{
    g_game.processVipStateChange(42, 1);
    // The state message has no name to offer, so the new entry holds the status and otherwise
    // empty fields until an add fills it.
    ASSERT_EQ(g_game.getVips().count(42), 1u);
    EXPECT_EQ(g_game.getVips().at(42).name, "");
    EXPECT_EQ(g_game.getVips().at(42).status, 1);

    g_game.processAddVip(43, "Ann", 0, "friend", 5, true, {1, 2});
    // Adding a known id again replaces the entry: name, status, text and groups are all those of
    // the second call.
    g_game.processAddVip(43, "Anna", 1, "", 0, false, {3});
    g_game.processVipStateChange(43, 2);
    // The state call passes just id and status, so the groups come from the stored entry: none for
    // 42 and {3} for 43, not the {1,2} of the first add. The two spaces after "Anna 1" enclose the
    // empty text.
    EXPECT_EQ(events(), "onVipStateChange 42 1 {}|onAddVip 43 Ann 0 friend 5 true {1,2}|onAddVip 43 Anna 1  0 false {3}|"
                        "onVipStateChange 43 2 {3}");
    EXPECT_EQ(g_game.getVips().at(43).name, "Anna");
}

TEST_F(GameEventsTest, AnInventoryItemTakesItsSlotPositionAndNoneClearsTheSlot)
{
    // The session's player: being online is not needed for the slots.
    useVersion(1098, {});
    // A server that ignores what it receives is enough: the login call itself creates the local
    // player, before anything is polled.
    const GameTestServer server(frameFormat(1098, false), [](GameTestConnection&) {});
    login(server);
    const LocalPlayerPtr local = g_game.getLocalPlayer();
    ASSERT_TRUE(local);
    const ItemPtr item = Item::create(100);
    g_game.processInventoryChange(3, item);
    EXPECT_EQ(local->getInventoryItem(static_cast<Kvn::InventorySlot>(3)), item);
    // An x of 0xFFFF marks a place off the map, and y is then the slot number.
    EXPECT_EQ(item->getPosition(), Position(0xFFFF, 3, 0));
    g_game.processInventoryChange(3, nullptr);
    EXPECT_FALSE(local->getInventoryItem(static_cast<Kvn::InventorySlot>(3)));
    // Clearing a slot does not touch the item that was in it, so its position still names slot 3.
    // It is no proof that the item is worn.
    EXPECT_EQ(item->getPosition(), Position(0xFFFF, 3, 0));
}

TEST_F(GameEventsTest, TheOutfitWindowPassesAMountPreviewOnlyWithFeature12)
{
    for (const bool mounts : {false, true}) {
        SCOPED_TRACE(mounts ? "feature 12" : "no mounts");
        run("events = {}");
        // Setting the version drops the features of the previous pass; feature 12 therefore has to
        // be set after it.
        useVersion(1098, {});
        g_game.setFeature(GameFeatures::FeaturePlayerMounts, mounts);
        Outfit outfit;
        outfit.setCategory(ThingCategoryCreature);
        outfit.setLookType(128);
        // Set in both passes, so the nil below is due to the feature and not to an outfit without
        // a mount.
        outfit.setMount(368);
        g_game.processOpenOutfitWindow(outfit, {{128, "Citizen", 3, 0}}, {{368, "Horse", 0}}, {}, {}, {}, {}, {});
        // The preview is the third argument. Without feature 12 it is nil but keeps its place, so
        // the later arguments do not move up, and the mount list is passed either way.
        EXPECT_EQ(events(), mounts ? "onOpenOutfitWindow object {{128,Citizen,3,0}} object {{368,Horse,0}} {} {} {} {} {}"
                                   : "onOpenOutfitWindow object {{128,Citizen,3,0}} nil {{368,Horse,0}} {} {} {} {} {}");
    }
}

TEST_F(GameEventsTest, PvpCountersChangeOnlyInAGame)
{
    // No login has taken place. Both calls are dropped whole: no event is raised and the stored
    // values remain at their defaults.
    g_game.processOpenPvpSituationsChange(2);
    g_game.processUnjustifiedPointsChange(UnjustifiedPoints{1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(events(), "");
    EXPECT_EQ(g_game.getOpenPvpSituations(), 0);
    EXPECT_EQ(g_game.getUnjustifiedPoints(), UnjustifiedPoints{});
}

} // namespace

namespace {

TEST_F(GameEventsTest, UnjustifiedPointsReachLuaByTheirFieldNamesAndComeBackEqual)
{
    // Seven different values, so two swapped fields would show. The 200 is above 127 and would
    // come back negative from a signed byte.
    const UnjustifiedPoints points{1, 2, 3, 4, 5, 6, 200};
    push_luavalue(points);
    g_lua.setGlobal("points");
    g_lua.evaluateExpression("points.killsDay .. ' ' .. points.killsDayRemaining .. ' ' .. points.killsWeek .. ' ' .. "
                             "points.killsWeekRemaining .. ' ' .. points.killsMonth .. ' ' .. "
                             "points.killsMonthRemaining .. ' ' .. points.skullTime");
    EXPECT_EQ(g_lua.popValue<std::string>(), "1 2 3 4 5 6 200");
    // Puts the table back on top of the stack, where index -1 finds it; the pop after the cast
    // leaves the stack as it was.
    g_lua.getGlobal("points");
    UnjustifiedPoints back;
    EXPECT_TRUE(luavalue_cast(-1, back));
    g_lua.pop();
    EXPECT_EQ(back, points);
}

} // namespace
