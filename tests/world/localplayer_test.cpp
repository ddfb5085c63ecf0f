/*
 * Checks the state a local player keeps and the Lua events its setters raise. The usual path is to
 * install a recording handler on the player or on a global table, call setters, and compare the
 * texts gathered in the Lua table `events`. Other tests cover bounds, inventory counts, sight, the
 * walk lock and removal from the map. Handlers must be installed before the setters run, and tests
 * that drive the clock set it before the calls that depend on it.
 */
#include <functional>

#include "common/logcapture.h"
#include "kindstest.h"
#include "world/map.h"
#include "world/worldlookups.h"

namespace {

class LocalPlayerTest : public KindsTest
{
protected:
    void SetUp() override
    {
        KindsTest::SetUp();
        m_player = std::make_shared<LocalPlayer>();
    }
    void TearDown() override
    {
        // A test may install a lookup that refers to its own local container, so it is dropped
        // before anything else is torn down. The player follows while the base fixture still
        // stands.
        g_worldLookups.container = nullptr;
        m_player.reset();
        KindsTest::TearDown();
    }
    // Handlers find `events` by its global name on each call, so a fresh table takes the later
    // entries without installing them again.
    static void clearEvents() { g_lua.runBuffer("events = {}", "=reset"); }

    LocalPlayerPtr m_player;
};

} // namespace

TEST_F(LocalPlayerTest, EachKindAnswersItsOwnTypeTest)
{
    const CreaturePtr kinds[] = {std::make_shared<Player>(), std::make_shared<Monster>(), std::make_shared<Npc>(),
                                 m_player};
    // Rows follow the order of `kinds` and columns the four type tests. The local player is the
    // one kind that answers to two of them, player and local player.
    const bool expected[][4] = {{true, false, false, false}, // player, monster, npc, local player
                                {false, true, false, false},
                                {false, false, true, false},
                                {true, false, false, true}};
    for (size_t i = 0; i < std::size(kinds); ++i) {
        EXPECT_EQ(kinds[i]->isPlayer(), expected[i][0]) << i;
        EXPECT_EQ(kinds[i]->isMonster(), expected[i][1]) << i;
        EXPECT_EQ(kinds[i]->isNpc(), expected[i][2]) << i;
        EXPECT_EQ(kinds[i]->isLocalPlayer(), expected[i][3]) << i;
        EXPECT_TRUE(kinds[i]->isCreature()) << i;
    }
}

TEST_F(LocalPlayerTest, APlayersVocationIsItsOwnAndToldWhenItChanges)
{
    const auto player = std::make_shared<Player>();
    recordCall(*player, "onVocationChange");
    player->setVocation(4);
    player->setVocation(4);
    EXPECT_EQ(player->getVocation(), 4);
    // Through a `Creature` reference the call gives the creature's own vocation, still 0. The
    // static type decides which getter runs, so code holding a `CreaturePtr` does not see the 4.
    EXPECT_EQ(static_cast<Creature&>(*player).getVocation(), 0);
    EXPECT_EQ(events(), (std::vector<std::string>{"onVocationChange(4,0)"}));
}

// Each setter of one rule: an unchanged value raises nothing, a change
// passes the new values and then the old ones.
TEST_F(LocalPlayerTest, StateSettersRaiseOnlyOnAChangeWithNewThenOldValues)
{
    struct Case
    {
        const char* event;
        // Called with 1, 1 and 2; each row decides which argument the number goes into and keeps
        // the others fixed.
        std::function<void(LocalPlayer&, int)> set;
        const char* raised; // by set(1) and then set(2)
    };
    // In "(2,100,1,100)" the first two numbers are the new health and maximum and the last two the
    // old. Skill rows put the skill id first. Premium, attack info, converted damage, flat damage
    // and healing, defence info, imbuements, forge bonuses and experience rate pass no old values.
    const Case cases[] = {
        {"onHealthChange", [](LocalPlayer& p, int v) { p.setHealth(v, 100); }, "(1,100,0,0) (2,100,1,100)"},
        {"onManaChange", [](LocalPlayer& p, int v) { p.setMana(10, v); }, "(10,1,0,0) (10,2,10,1)"},
        {"onManaShieldChange", [](LocalPlayer& p, int v) { p.setManaShield(v, v); }, "(1,1,0,0) (2,2,1,1)"},
        {"onLevelChange", [](LocalPlayer& p, int v) { p.setLevel(v, 50); }, "(1,50,0,0) (2,50,1,50)"},
        {"onMagicLevelChange", [](LocalPlayer& p, int v) { p.setMagicLevel(v, 3); }, "(1,3,0,0) (2,3,1,3)"},
        {"onBaseMagicLevelChange", [](LocalPlayer& p, int v) { p.setBaseMagicLevel(v); }, "(1,0) (2,1)"},
        {"onSkillChange", [](LocalPlayer& p, int v) { p.setSkill(Kvn::Skill{16}, v, 9); }, "(16,1,9,0,0) (16,2,9,1,9)"},
        {"onBaseSkillChange", [](LocalPlayer& p, int v) { p.setBaseSkill(Kvn::Skill{3}, v); }, "(3,1,0) (3,2,1)"},
        {"onExperienceChange", [](LocalPlayer& p, int v) { p.setExperience(v); }, "(1,0) (2,1)"},
        {"onFreeCapacityChange", [](LocalPlayer& p, int v) { p.setFreeCapacity(v); }, "(1,0) (2,1)"},
        {"onTotalCapacityChange", [](LocalPlayer& p, int v) { p.setTotalCapacity(v); }, "(1,0) (2,1)"},
        {"onSoulChange", [](LocalPlayer& p, int v) { p.setSoul(v); }, "(1,0) (2,1)"},
        {"onStaminaChange", [](LocalPlayer& p, int v) { p.setStamina(v); }, "(1,0) (2,1)"},
        {"onStatesChange", [](LocalPlayer& p, int v) { p.setStates(v); }, "(1,0) (2,1)"},
        {"onBlessingsChange", [](LocalPlayer& p, int v) { p.setBlessings(v); }, "(1,0) (2,1)"},
        {"onPremiumChange", [](LocalPlayer& p, int v) { p.setPremium(v == 1); }, "(true) (false)"},
        {"onOfflineTrainingChange", [](LocalPlayer& p, int v) { p.setOfflineTrainingTime(v); }, "(1,0) (2,1)"},
        {"onRegenerationChange", [](LocalPlayer& p, int v) { p.setRegenerationTime(v); }, "(1,0) (2,1)"},
        {"onAttackInfoChange", [](LocalPlayer& p, int v) { p.setAttackInfo(v, 7); }, "(1,7) (2,7)"},
        {"onConvertedDamageChange", [](LocalPlayer& p, int v) { p.setConvertedDamage(v / 2.0, 1); }, "(0.5,1) (1,1)"},
        {"onFlatDamageHealingChange", [](LocalPlayer& p, int v) { p.setFlatDamageHealing(v); }, "(1) (2)"},
        {"onDefenseInfoChange", [](LocalPlayer& p, int v) { p.setDefenseInfo(v, 2, 0.25, 0.5, 3); },
         "(1,2,0.25,0.5,3) (2,2,0.25,0.5,3)"},
        {"onImbuementsChange",
         [](LocalPlayer& p, int v) {
             // Only the first of the five values differs between the calls, so a change in one
             // entry must be enough to raise the event. Whole doubles are shown without a
             // fraction, 1.0 as "1".
             p.setImbuements({double(v), 0, 0, 0, 1});
         },
         "(1,0,0,0,1) (2,0,0,0,1)"},
        {"onForgeBonusesChange",
         [](LocalPlayer& p, int v) {
             p.setForgeBonuses({0, double(v), 0.5});
         },
         "(0,1,0.5) (0,2,0.5)"},
        {"onExperienceRateChange", [](LocalPlayer& p, int v) { p.setExperienceRate(3, v); }, "(3,1) (3,2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        // A new player for each row makes the old values start from zero, whatever the rows before
        // have set.
        const auto player = std::make_shared<LocalPlayer>();
        recordCall(*player, c.event);
        clearEvents();
        c.set(*player, 1);
        // The repeated value must add nothing; a second event here would show up as an extra group
        // in `raised`.
        c.set(*player, 1);
        c.set(*player, 2);
        std::string raised;
        // Cuts the event name off and joins the argument lists with spaces: "onSoulChange(1,0)"
        // and "onSoulChange(2,1)" become "(1,0) (2,1)".
        for (const auto& event : events())
            raised += (raised.empty() ? "" : " ") + event.substr(event.find('('));
        EXPECT_EQ(raised, c.raised);
    }
}

TEST_F(LocalPlayerTest, HarmonyAndSerenityAreToldOnEveryCall)
{
    recordCall(*m_player, "onHarmonyChange");
    recordCall(*m_player, "onSereneChange");
    m_player->setHarmony(2);
    // These two setters do not compare with the stored value, so the repeated call is told with
    // new and old alike, as in (2,2).
    m_player->setHarmony(2);
    m_player->setSerene(true);
    m_player->setSerene(true);
    EXPECT_EQ(events(), (std::vector<std::string>{"onHarmonyChange(2,0)", "onHarmonyChange(2,2)",
                                                  "onSereneChange(true,false)", "onSereneChange(true,true)"}));
    EXPECT_EQ(m_player->getHarmony(), 2);
    EXPECT_TRUE(m_player->isSerene());
}

TEST_F(LocalPlayerTest, SkillsAndSlotsPastTheirTablesAreLoggedAndChangeNothing)
{
    recordCall(*m_player, "onSkillChange");
    recordCall(*m_player, "onBaseSkillChange");
    recordCall(*m_player, "onInventoryChange");
    LogCapture log;
    // Skill 17 is the first id past the skill table and slot 16 the first past the slots tested
    // here as invalid; the ids are checked before anything is stored or told.
    m_player->setSkill(Kvn::Skill{17}, 5, 5);
    m_player->setBaseSkill(Kvn::Skill{200}, 5);
    m_player->setInventoryItem(Kvn::InventorySlot{16}, item(assetgen::SyntheticSet::Item));
    EXPECT_EQ(log.count("invalid skill"), 2u);
    EXPECT_EQ(log.count("invalid slot"), 1u);
    EXPECT_TRUE(events().empty());
    // The getters have to cope with the same ids, answering 0 and null instead of reading past the
    // tables.
    EXPECT_EQ(m_player->getSkillLevel(Kvn::Skill{17}), 0);
    EXPECT_EQ(m_player->getInventoryItem(Kvn::InventorySlot{16}), nullptr);

    // Skill 16 is still accepted. Level, percent and base level are kept apart, so setting the
    // base to 75 leaves the level at 80.
    m_player->setSkill(Kvn::Skill{16}, 80, 40);
    m_player->setBaseSkill(Kvn::Skill{16}, 75);
    EXPECT_EQ(m_player->getSkillLevel(Kvn::Skill{16}), 80);
    EXPECT_EQ(m_player->getSkillLevelPercent(Kvn::Skill{16}), 40);
    EXPECT_EQ(m_player->getSkillBaseLevel(Kvn::Skill{16}), 75);
}

TEST_F(LocalPlayerTest, AnInventoryChangePassesTheSlotTheNewItemAndTheOldOne)
{
    recordCall(*m_player, "onInventoryChange");
    const auto first = item(assetgen::SyntheticSet::Item);
    const auto second = item(assetgen::SyntheticSet::Item);
    const auto slot = Kvn::InventorySlot{3};
    m_player->setInventoryItem(slot, first);
    // The same item in the same slot is no change and raises nothing.
    m_player->setInventoryItem(slot, first);
    EXPECT_EQ(events().size(), 1u);

    m_player->setInventoryItem(slot, second);
    ASSERT_EQ(events().size(), 2u);
    // `last` holds the arguments of the latest call only, so it is read before the next change.
    // The items are compared as objects, which the text in `events` could not show.
    g_lua.evaluateExpression("last[1]");
    EXPECT_EQ(g_lua.popValue<int>(), 3);
    g_lua.evaluateExpression("last[2]");
    EXPECT_EQ(g_lua.popValue<ItemPtr>(), second);
    g_lua.evaluateExpression("last[3]");
    EXPECT_EQ(g_lua.popValue<ItemPtr>(), first);

    m_player->setInventoryItem(slot, nullptr);
    ASSERT_EQ(events().size(), 3u);
    // An emptied slot passes nil for the new item, and the old item still arrives as the third
    // argument.
    g_lua.evaluateExpression("last[2] == nil");
    EXPECT_TRUE(g_lua.popValue<bool>());
    g_lua.evaluateExpression("last[3]");
    EXPECT_EQ(g_lua.popValue<ItemPtr>(), second);
    EXPECT_EQ(m_player->getInventoryItem(slot), nullptr);
}

TEST_F(LocalPlayerTest, InventoryCountsTakeTheServersCountBeforeWhatIsCarried)
{
    const uint16_t id = assetgen::SyntheticSet::Item; // stackable
    const uint16_t single = assetgen::SyntheticSet::Ground;
    const auto pile = item(id);
    pile->setCountOrSubType(7);
    m_player->setInventoryItem(Kvn::InventorySlot{5}, pile);
    m_player->setInventoryItem(Kvn::InventorySlot{6}, item(single));
    const auto bagged = item(id);
    bagged->setCountOrSubType(3);
    const auto otherTier = item(id);
    otherTier->setTier(1);
    // The same id with another tier is counted apart from the two tier 0 piles.
    otherTier->setCountOrSubType(1);
    const auto bag = std::make_shared<Container>(4, 8, "bag", nullptr, false, true, false, 3, 0);
    bag->onAddItems({bagged, otherTier, item(single)});
    // The lambda refers to the local `bag`, so the lookup may not be called once this test has
    // returned; `TearDown` clears it.
    g_worldLookups.container = [&](uint8_t containerId) { return containerId == 4 ? bag : nullptr; };

    // The pile of 7 worn in slot 5 and the 3 in the bag make 10. The ground item counts once in
    // slot 6 and once in the bag, and id 0 never counts, although most slots are empty.
    EXPECT_EQ(m_player->getInventoryCount(id, 0), 10u);
    EXPECT_EQ(m_player->getInventoryCount(id, 1), 1u);
    EXPECT_EQ(m_player->getInventoryCount(single, 0), 2u);
    EXPECT_EQ(m_player->getInventoryCount(0, 0), 0u);
    // The server's count of 42 replaces the 10 instead of adding to it. It is kept by id and tier,
    // so tier 1, which has no entry, is still counted from the items.
    m_player->setInventoryCounts({{{id, 0}, 42}});
    EXPECT_EQ(m_player->getInventoryCount(id, 0), 42u);
    EXPECT_EQ(m_player->getInventoryCount(id, 1), 1u);

    EXPECT_TRUE(m_player->hasEquippedItemId(id, 0));
    // Only worn items matter here: the tier 1 item lies in the bag, so it is not found.
    EXPECT_FALSE(m_player->hasEquippedItemId(id, 1));
    EXPECT_FALSE(m_player->hasEquippedItemId(0, 0));
}

TEST_F(LocalPlayerTest, BalancesAreToldToTheGameAndMakeTheMoney)
{
    recordGlobalCall("g_game", "onResourcesBalanceChange");
    EXPECT_EQ(m_player->getTotalMoney(), 0u);
    // A balance that was never set counts as 0, so setting 0 raises no event.
    m_player->setResourceBalance(Kvn::ResourceTypes_t{0}, 0);
    m_player->setResourceBalance(Kvn::ResourceTypes_t{0}, 100);
    m_player->setResourceBalance(Kvn::ResourceTypes_t{1}, 25);
    m_player->setResourceBalance(Kvn::ResourceTypes_t{7}, 5);
    m_player->setResourceBalance(Kvn::ResourceTypes_t{1}, 25);
    // Money is resource 0 plus resource 1, 100 + 25; the 5 of resource 7 stays out of it.
    EXPECT_EQ(m_player->getTotalMoney(), 125u);
    EXPECT_EQ(m_player->getResourceBalance(Kvn::ResourceTypes_t{7}), 5u);
    // The arguments are the new balance, the old one and the resource type. The repeated 25 leaves
    // no entry.
    EXPECT_EQ(events(),
              (std::vector<std::string>{"onResourcesBalanceChange(100,0,0)", "onResourcesBalanceChange(25,0,1)",
                                        "onResourcesBalanceChange(5,0,7)"}));
}

TEST_F(LocalPlayerTest, AFirstExperienceRateOfZeroOnlyMakesTheEntry)
{
    recordCall(*m_player, "onExperienceRateChange");
    // A rate with no entry yet reads as 0, so a first 0 is not seen as a change.
    m_player->setExperienceRate(2, 0);
    m_player->setCombatAbsorbValues({});
    EXPECT_TRUE(events().empty());
}

TEST_F(LocalPlayerTest, SightEndsShortOfTheAwareRangesLeftAndTop)
{
    // The map is global, so its range is kept here and put back at the end for later tests.
    const AwareRange kept = g_map.getAwareRange();
    // The range is 8 left, 6 above, 9 right and 7 below. Sight stops one short of the left and top
    // values on both sides: 7 columns and 5 rows. That is why x 108 is out of sight although the
    // right range is 9, and another floor is never seen.
    g_map.setAwareRange({8, 6, 9, 7});
    m_player->setPosition(Position(100, 100, 7));
    const struct
    {
        Position position;
        bool seen;
    } cases[] = {
        {{107, 105, 7}, true}, {{93, 95, 7}, true},    {{108, 100, 7}, false},
        {{100, 94, 7}, false}, {{100, 100, 6}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_player->hasSight(c.position), c.seen) << c.position.toString();
    g_map.setAwareRange(kept);
}

TEST_F(LocalPlayerTest, AScreenshotIsAskedOfTheLocalPlayerClass)
{
    // The recorder takes no self, so an extra leading argument would appear in the text. The
    // expected "(3)" shows that the function is called on the class table with the number alone.
    recordGlobalCall("LocalPlayer", "onTakeScreenshot");
    LocalPlayer::takeScreenshot(3);
    EXPECT_EQ(events(), (std::vector<std::string>{"onTakeScreenshot(3)"}));
}

TEST_F(LocalPlayerTest, DyingLocksWalkingForAQuarterSecond)
{
    g_clock.setMicros(5'000'000'000);
    m_player->setHealth(50, 100);
    EXPECT_FALSE(m_player->isWalkLocked());
    m_player->setHealthPercent(0);
    m_player->setHealth(0, 100);
    EXPECT_TRUE(m_player->isWalkLocked());
    // 249 ms after the death the lock still holds; at exactly 250 ms it is over.
    g_clock.setMicros(5'000'249'000);
    EXPECT_TRUE(m_player->isWalkLocked());
    g_clock.setMicros(5'000'250'000);
    EXPECT_FALSE(m_player->isWalkLocked());
    // An unchanged pair is no new death.
    m_player->setHealth(0, 100);
    EXPECT_FALSE(m_player->isWalkLocked());

    m_player->lockWalk(1000);
    // A shorter lock does not cut a longer one. From 5,000,250 ms the first runs to 5,001,250 and
    // the second would end at 5,000,260, so at 5,001,000 walking is still locked until it is
    // unlocked by hand.
    m_player->lockWalk(10);
    g_clock.setMicros(5'001'000'000);
    EXPECT_TRUE(m_player->isWalkLocked());
    m_player->unlockWalk();
    EXPECT_FALSE(m_player->isWalkLocked());
}

TEST_F(LocalPlayerTest, TheLocalPlayerKeepsItsPositionWhenItDisappears)
{
    const Position at(100, 200, 7);
    const auto other = std::make_shared<Player>();
    for (const CreaturePtr& creature : {CreaturePtr(m_player), CreaturePtr(other)}) {
        creature->setPosition(at);
        creature->onAppear();
        creature->onDisappear();
    }
    // Runs what the disappearance has queued before the positions are read. The other player ends
    // with a default position, while the local player keeps its own although it too counts as
    // removed.
    g_dispatcher.poll();
    EXPECT_EQ(m_player->getPosition(), at);
    EXPECT_EQ(other->getPosition(), Position());
    EXPECT_TRUE(m_player->isRemoved());
}
