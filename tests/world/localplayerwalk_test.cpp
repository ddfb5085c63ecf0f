// The local player's steps ahead of the server on the map alone: another
// creature stepping onto the predicted square undoes them, and what the
// creature interface reports of its position.
#include <gtest/gtest.h>

#include "creaturetest.h"
#include "world/creaturewalkvalues.h"
#include "world/localplayer.h"
#include "world/map.h"
#include "world/walkposter.h"

namespace {

class LocalPlayerWalkTest : public CreatureTest
{
protected:
    void SetUp() override
    {
        CreatureTest::SetUp();
        g_lua.registerClass<Player, Creature>();
        g_lua.registerClass<LocalPlayer, Player>();
        g_creatureWalkValues = {};
        g_map.init();
        for (int x = 99; x <= 103; ++x)
            for (int y = 99; y <= 101; ++y)
                g_map.createTile({x, y, 7})->addThing(item(worldtypes::Ground), -1);
        setClock(0);
        // 150 * 1000 / 1500 = 100 ms a step.
        m_player->setSpeed(1500);
        m_other->setSpeed(1500);
        g_map.getTile({100, 100, 7})->addThing(m_player, -1);
        g_map.getTile({101, 99, 7})->addThing(m_other, -1);
    }
    void TearDown() override
    {
        m_player->stopWalk();
        m_other->stopWalk();
        setClock(100'000);
        g_map.clean();
        CreatureTest::TearDown();
    }

    // What the map does when the server moves a creature one square.
    static void move(const CreaturePtr& creature, const Position& to)
    {
        g_map.removeThing(creature);
        creature->allowAppearWalk();
        g_map.addThing(creature, to, -1);
    }

    LocalPlayerPtr m_player = std::make_shared<LocalPlayer>();
    CreaturePtr m_other = Creature::create();
};

} // namespace

TEST_F(LocalPlayerWalkTest, ACreatureSteppingOntoThePredictedSquareUndoesTheStepUnlessPassable)
{
    int64_t t0 = 0;
    for (const bool passable : {false, true}) {
        clearEvents();
        recordArgs(*m_player, "onCancelWalk");
        m_other->setPassable(passable);
        m_player->preWalk(Kvn::East);
        EXPECT_EQ(m_player->getPosition(), Position(101, 100, 7));
        // A step from the north is over the square from its first pixels.
        move(m_other, {101, 100, 7});
        // The player's next update after the other's.
        setClock(t0 + 50);
        setClock(t0 + 60);
        EXPECT_EQ(m_player->isPreWalking(), passable) << passable;
        EXPECT_EQ(m_player->isWalking(), passable) << passable;
        g_lua.evaluateExpression("table.concat(events, ' ')");
        EXPECT_EQ(g_lua.popValue<std::string>(), passable ? "" : "onCancelWalk(8)");
        EXPECT_EQ(m_player->getDirection(), Kvn::East) << "direction 8 keeps the facing";
        setClock(t0 + 2000);
        move(m_other, {101, 99, 7});
        t0 += 4000;
        setClock(t0);
        ASSERT_FALSE(m_player->isPreWalking());
        ASSERT_FALSE(m_player->isWalkLocked());
    }
}

TEST_F(LocalPlayerWalkTest, ThePlayerReportsItsNewestPredictionWhileTheMapKeepsItOnItsTile)
{
    clearEvents();
    recordArgs(*m_player, "onPositionChange");
    // Set from native code: the miss of its first placing is forgotten.
    m_player->markLuaEvent("onPositionChange");
    m_player->preWalk(Kvn::South);
    setClock(100);
    m_player->preWalk(Kvn::East);
    EXPECT_EQ(m_player->getPosition(), Position(101, 101, 7));
    EXPECT_EQ(m_player->getConfirmedPosition(), Position(100, 100, 7));
    EXPECT_EQ(m_player->getTile(), g_map.getTile({100, 100, 7}));
    g_lua.evaluateExpression("table.concat(events, ' ')");
    EXPECT_EQ(g_lua.popValue<std::string>(),
              "onPositionChange(100:101:7,100:100:7) onPositionChange(101:101:7,100:101:7)");
    // The server's move finds the player on its confirmed tile.
    move(m_player, {100, 101, 7});
    EXPECT_EQ(m_player->getConfirmedPosition(), Position(100, 101, 7));
    EXPECT_EQ(m_player->getPosition(), Position(101, 101, 7));
    EXPECT_EQ(g_map.getTile({100, 100, 7})->getCreatures().size(), 0u);
}

TEST_F(LocalPlayerWalkTest, TheFollowedPlayersStepsLastTenMillisecondsLongerPerStepAhead)
{
    struct Case
    {
        bool following;
        int stepsAhead;
        uint16_t duration;
    };
    const Case cases[] = {{false, 0, 100}, {false, 2, 100}, {true, 0, 110}, {true, 1, 110}, {true, 2, 120}};
    int64_t t0 = 0;
    for (const Case& c : cases) {
        m_player->setCameraFollowing(c.following);
        for (int i = 0; i < c.stepsAhead; ++i)
            m_player->preWalk(i % 2 ? Kvn::West : Kvn::East);
        EXPECT_EQ(m_player->getStepDuration(true), c.duration) << c.following << " " << c.stepsAhead;
        m_player->stopWalk();
        t0 += 2000;
        setClock(t0);
        ASSERT_FALSE(m_player->isPreWalking());
    }
    m_player->setCameraFollowing(false);
}

// A speed change or a predicted step arms the drop of unconfirmed steps; a
// client ending before it runs must still free the player.
TEST_F(LocalPlayerWalkTest, APendingDropOfUnconfirmedStepsDoesNotKeepThePlayer)
{
    auto player = std::make_shared<LocalPlayer>();
    player->setSpeed(1500);
    player->setSpeed(1200);
    const std::weak_ptr<LocalPlayer> weak = player;
    player.reset();
    // The speed events gave Lua the player too.
    g_lua.collectGarbage();
    EXPECT_TRUE(weak.expired());
}
