/*
 * Moves a creature over the map and checks which of onAppear, onWalk and onDisappear result.
 * Taking it off the map settles nothing at once: the next poll treats it as gone, unless it has
 * been placed again by then, in which case it walks or reappears.
 */
#include <gtest/gtest.h>

#include "creaturetest.h"
#include "world/map.h"

// A creature the map takes off one tile and puts on another, as the
// protocol moves it.
class CreatureAppearTest : public CreatureTest
{
protected:
    void SetUp() override
    {
        CreatureTest::SetUp();
        g_map.init();
        for (const char* field : {"onAppear", "onWalk"})
            recordArgs(*m_creature, field);
        // The extra expression is written in brackets after the event, showing whether the
        // creature already counted as removed when the handler ran.
        recordArgs(*m_creature, "onDisappear", "self:isRemoved()");
    }
    void TearDown() override
    {
        g_map.clean();
        CreatureTest::TearDown();
    }
    void place(const Position& position) { g_map.addThing(m_creature, position); }
    void move(const Position& to)
    {
        // No poll may come between removing and placing, or the creature would be gone before it
        // is put back.
        ASSERT_TRUE(g_map.removeThing(m_creature));
        place(to);
    }
};

TEST_F(CreatureAppearTest, FirstPlacementAppears)
{
    place({100, 100, 7});
    EXPECT_FALSE(m_creature->isRemoved());
    EXPECT_EQ(events(), std::vector<std::string>{"onAppear()"});
}

TEST_F(CreatureAppearTest, MovesWithinOnePollWalkOrReappearByDistance)
{
    place({100, 100, 7});
    // The rows build on each other, each move starting where the last one ended. The second is a
    // single step too, but the permission was used up by the first.
    const struct
    {
        Position to;
        bool allowWalk;
        std::vector<std::string> events;
    } cases[] = {
        {{101, 101, 7}, true, {"onWalk(100:100:7,101:101:7)"}},
        {{102, 101, 7}, false, {"onDisappear()[false]", "onAppear()"}},
        {{105, 101, 7}, true, {"onDisappear()[false]", "onAppear()"}},
        {{105, 101, 6}, true, {"onDisappear()[false]", "onAppear()"}},
    };
    for (const auto& c : cases) {
        clearEvents();
        if (c.allowWalk)
            m_creature->allowAppearWalk();
        move(c.to);
        g_dispatcher.poll();
        EXPECT_EQ(events(), c.events) << c.to.toString();
        EXPECT_FALSE(m_creature->isRemoved());
        EXPECT_EQ(m_creature->getPosition(), c.to);
    }
}

TEST_F(CreatureAppearTest, DisappearanceRunsOnTheNextPollAlreadyRemoved)
{
    place({100, 100, 7});
    m_creature->allowAppearWalk();
    // The creature is taken away in mid-walk, so the disappearance also has to end the walk.
    m_creature->walk({100, 100, 7}, {101, 100, 7});
    clearEvents();
    ASSERT_TRUE(g_map.removeThing(m_creature));
    EXPECT_FALSE(m_creature->isRemoved());
    g_dispatcher.poll();
    EXPECT_EQ(events(), std::vector<std::string>{"onDisappear()[true]"});
    EXPECT_TRUE(m_creature->isRemoved());
    EXPECT_FALSE(m_creature->isWalking());
    EXPECT_EQ(m_creature->getPosition(), Position());
    EXPECT_EQ(m_creature->getOldPosition(), Position());

    // Back on the map it appears afresh.
    clearEvents();
    place({100, 100, 7});
    EXPECT_EQ(events(), std::vector<std::string>{"onAppear()"});
}
