#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "common/logcapture.h"
#include "creaturetest.h"
#include "features/gameconfig.h"
#include "world/creaturewalkvalues.h"
#include "world/map.h"
#include "world/maplistener.h"

// Creatures stepping over tiles of ground speed 150 on a clock the test
// drives; the walk update events fall due as the clock moves.
class CreatureWalkTest : public CreatureTest
{
protected:
    void SetUp() override
    {
        CreatureTest::SetUp();
        useVersion(1100);
        g_creatureWalkValues = {};
        g_map.init();
        for (int x = 99; x <= 103; ++x)
            for (int y = 99; y <= 103; ++y)
                groundAt({x, y, 7});
        m_creature->setSpeed(220);
        place(m_creature, {100, 100, 7});
        setClock(0);
    }
    void TearDown() override
    {
        m_creature->stopWalk();
        g_dispatcher.poll();
        g_map.clean();
        g_creatureWalkValues = {};
        if (m_setupWritten)
            setup("true");
        CreatureTest::TearDown();
    }

    TilePtr groundAt(const Position& position)
    {
        const TilePtr& tile = g_map.createTile(position);
        tile->addThing(item(worldtypes::Ground), -1);
        return tile;
    }
    TilePtr tileAt(const Position& position) { return g_map.getTile(position); }
    void place(const CreaturePtr& creature, const Position& position) { tileAt(position)->addThing(creature, -1); }
    // What the map does when the server moves a creature.
    void move(const CreaturePtr& creature, const Position& to)
    {
        tileAt(creature->getPosition())->removeThing(creature);
        creature->allowAppearWalk();
        creature->walk(creature->getPosition(), to);
        place(creature, to);
    }
    void setup(const std::string& forceNewFormula)
    {
        std::filesystem::create_directories(m_dir.file("data"));
        ::writeFile(m_dir.file("data/setup.kzml"),
                    "game\n  creature\n    force-new-walking-formula: " + forceNewFormula + "\n");
        LogCapture quiet;
        g_gameConfig.init();
        EXPECT_EQ(quiet.text(), "");
        m_setupWritten = true;
    }

    bool m_setupWritten{false};
};

TEST_F(CreatureWalkTest, StepDurationsFollowGroundSpeedBeatAndVersion)
{
    const struct
    {
        uint16_t version;
        bool forceNew;
        uint16_t beat;
        uint16_t step;
        uint16_t diagonal;
    } cases[] = {
        {1100, true, 50, 700, 2100}, // 150 * 1000 / 220 = 681, up to the beat
        {800, false, 50, 681, 1362}, // no rounding, factor 2
        {850, false, 50, 681, 2043}, // no rounding, the configured factor
        {860, false, 50, 700, 2100},
        {1100, true, 0, 681, 2043}, // a beat of 0 rounds nothing
    };
    for (const auto& c : cases) {
        useVersion(c.version);
        setup(c.forceNew ? "true" : "false");
        g_creatureWalkValues.serverBeat = c.beat;
        // The cache holds the last speed's durations: another speed renews it.
        m_creature->setSpeed(1);
        m_creature->getStepDuration();
        m_creature->setSpeed(220);
        EXPECT_EQ(m_creature->getStepDuration(true, Kvn::East), c.step) << c.version;
        EXPECT_EQ(m_creature->getStepDuration(true, Kvn::East), c.step) << "cached";
        move(m_creature, {101, 101, 7});
        EXPECT_EQ(m_creature->getStepDuration(), c.diagonal) << c.version;
        EXPECT_EQ(m_creature->getStepDuration(true), c.step) << c.version;
        m_creature->stopWalk();
        move(m_creature, {100, 100, 7});
        m_creature->stopWalk();
    }
}

TEST_F(CreatureWalkTest, NoGroundCountsAsSpeed150AndSpeedZeroAsNoStep)
{
    g_map.cleanTile(Position(101, 100, 7));
    EXPECT_EQ(m_creature->getStepDuration(true, Kvn::East), 700);
    tileAt(Position(100, 99, 7))->clean();
    EXPECT_EQ(m_creature->getStepDuration(true, Kvn::North), 700);
    m_creature->setSpeed(0);
    EXPECT_EQ(m_creature->getStepDuration(true, Kvn::East), 0);

    // A step at speed 0 is over at once.
    move(m_creature, {99, 100, 7});
    EXPECT_FALSE(m_creature->isWalking());
    EXPECT_EQ(m_creature->getWalkOffset(), Point(0, 0));
}

TEST_F(CreatureWalkTest, SpeedFormulaTimesTheStepAndFallsBackWhenItHasNoValue)
{
    useVersion(1100, {GameFeatures::FeatureSpeedFormula});
    // Coefficients that arrive after the speed leave no formula speed yet.
    g_creatureWalkValues.speedA = 857.36;
    g_creatureWalkValues.speedB = 261.29;
    g_creatureWalkValues.speedC = -4795.01;
    EXPECT_TRUE(m_creature->hasSpeedFormula());
    EXPECT_EQ(m_creature->getFormulaSpeed(), 0);
    EXPECT_EQ(m_creature->getStepDuration(true, Kvn::East), 700);

    m_creature->setSpeed(440);
    // floor(857.36 * ln(440 + 261.29) - 4795.01 + 0.5) = 823
    EXPECT_EQ(m_creature->getFormulaSpeed(), 823);
    EXPECT_EQ(m_creature->getStepDuration(true, Kvn::East), 200); // 150000 / 823 = 182, up to the beat

    const struct
    {
        double a, b, c;
        uint16_t speed;
        uint16_t formula;
    } cases[] = {
        {857.36, -1000, -4795.01, 220, 1},                    // x below -B
        {857.36, 261.29, -4795.01, 40000, 2854},              // 2 x 40000 wraps to 14464
        {std::numeric_limits<double>::infinity(), 1, 1, 5, 1}, // no finite number
        {std::numeric_limits<double>::quiet_NaN(), 1, 1, 5, 1},
    };
    for (const auto& c : cases) {
        g_creatureWalkValues.speedA = c.a;
        g_creatureWalkValues.speedB = c.b;
        g_creatureWalkValues.speedC = c.c;
        m_creature->setSpeed(0);
        m_creature->setSpeed(c.speed);
        EXPECT_EQ(m_creature->getFormulaSpeed(), c.formula) << c.speed;
    }
}

TEST_F(CreatureWalkTest, AStepSlidesFromTheOldTileAndEndsWithThePendingTurn)
{
    move(m_creature, {101, 100, 7});
    EXPECT_TRUE(m_creature->isWalking());
    EXPECT_EQ(m_creature->getDirection(), Kvn::East);
    EXPECT_EQ(m_creature->getWalkOffset(), Point(-32, 0));
    m_creature->turn(Kvn::North);
    EXPECT_EQ(m_creature->getDirection(), Kvn::East);

    // 700 ms for 32 pixels: 21.875 ms a pixel.
    setClock(350);
    EXPECT_EQ(m_creature->getWalkedPixels(), 16);
    EXPECT_EQ(m_creature->getWalkOffset(), Point(-16, 0));
    EXPECT_EQ(m_creature->getWalkingTile(), tileAt({101, 100, 7}));
    EXPECT_EQ(tileAt({101, 100, 7})->getWalkingCreatures().size(), 1u);
    setClock(340);
    EXPECT_EQ(m_creature->getWalkedPixels(), 16) << "walked pixels never go back";

    setClock(700);
    EXPECT_FALSE(m_creature->isWalking());
    EXPECT_EQ(m_creature->getWalkOffset(), Point(0, 0));
    EXPECT_EQ(m_creature->getDirection(), Kvn::North);
    EXPECT_EQ(m_creature->getWalkingTile(), nullptr);
    EXPECT_TRUE(tileAt({101, 100, 7})->getWalkingCreatures().empty());
}

TEST_F(CreatureWalkTest, TheWalkingTileFollowsTheDrawnPoint)
{
    move(m_creature, {101, 100, 7});
    // Drawn a whole tile back, the creature stands on the old tile.
    EXPECT_EQ(m_creature->getWalkingTile(), tileAt({100, 100, 7}));
    setClock(22);
    EXPECT_EQ(m_creature->getWalkingTile(), tileAt({101, 100, 7}));
    m_creature->stopWalk();
    EXPECT_EQ(m_creature->getWalkingTile(), nullptr);

    // A step from a cell the map holds no tile for makes one to draw on.
    const auto other = Creature::create();
    other->setSpeed(220);
    g_map.addThing(other, {110, 100, 7});
    EXPECT_EQ(tileAt({109, 100, 7}), nullptr);
    other->walk({109, 100, 7}, {110, 100, 7});
    ASSERT_NE(tileAt({109, 100, 7}), nullptr);
    EXPECT_EQ(other->getWalkingTile(), tileAt({109, 100, 7}));
    other->stopWalk();
}

TEST_F(CreatureWalkTest, WalkAnimationCyclesAndDropsAtADiagonalStepsEnd)
{
    Outfit outfit;
    outfit.setLookType(worldtypes::Walker);
    m_creature->setOutfit(outfit);
    move(m_creature, {101, 100, 7});
    std::vector<int> phases;
    for (int t = 0; t <= 700; t += 100) {
        setClock(t);
        phases.push_back(m_creature->getWalkAnimationPhase());
    }
    // Three phases (four without feature 59, less one): 700 / 3 = 233 ms
    // a frame, clamped to 80.
    EXPECT_EQ(phases, (std::vector<int>{1, 2, 3, 1, 2, 3, 1, 2})) << ::testing::PrintToString(phases);
    EXPECT_EQ(m_creature->getWalkAnimationPhase(), 2) << "a straight step keeps its frame";
    setClock(750);
    EXPECT_EQ(m_creature->getWalkAnimationPhase(), 0) << "one beat later it stands";

    // A new look starts standing.
    move(m_creature, {100, 100, 7});
    setClock(850);
    EXPECT_NE(m_creature->getWalkAnimationPhase(), 0);
    outfit.setAddons(1);
    m_creature->setOutfit(outfit);
    EXPECT_EQ(m_creature->getWalkAnimationPhase(), 0);
    setClock(1500);
    move(m_creature, {101, 100, 7});
    setClock(1550);

    move(m_creature, {102, 101, 7});
    setClock(2400);
    EXPECT_FALSE(m_creature->isWalking());
    EXPECT_EQ(m_creature->getWalkAnimationPhase(), 0);
}

TEST_F(CreatureWalkTest, StaticWalkingAnimatesInPlaceUntilStopped)
{
    Outfit outfit;
    outfit.setLookType(worldtypes::Walker);
    m_creature->setOutfit(outfit);
    m_creature->setStaticWalking(300);
    setClock(100);
    EXPECT_NE(m_creature->getWalkAnimationPhase(), 0);
    m_creature->setStaticWalking(0);
    EXPECT_EQ(m_creature->getWalkAnimationPhase(), 0);
    setClock(400);
    EXPECT_EQ(m_creature->getWalkAnimationPhase(), 0);
}

TEST_F(CreatureWalkTest, AJumpRisesAndEndsExactlyAtRest)
{
    m_creature->jump(20, 400);
    EXPECT_EQ(m_creature->getJumpOffset(), PointF(0, 0));
    // Rounded to whole pixels, the first rise comes at 5 ms.
    setClock(10);
    EXPECT_GT(m_creature->getJumpOffset().y, 0.9f);
    m_creature->jump(50, 1000);
    setClock(200);
    EXPECT_NEAR(m_creature->getJumpOffset().y, 20.f, 0.6f) << "the top of the first jump";
    setClock(300);
    EXPECT_NEAR(m_creature->getJumpOffset().x, 15.f, 0.6f);
    setClock(400);
    EXPECT_EQ(m_creature->getJumpOffset(), PointF(0, 0));
}

TEST_F(CreatureWalkTest, ACreatureFinishingItsStepOffATileIsNotFoundFromIt)
{
    const auto other = Creature::create();
    other->setSpeed(220);
    place(other, {102, 102, 7});
    move(other, {102, 103, 7});
    const TilePtr from = tileAt({102, 102, 7});
    // Drawn back on the old tile at first, the creature is its top creature.
    EXPECT_EQ(from->getTopCreature(true), other);

    // Past half of its step it is drawn on the new tile: the old one has no
    // creature flag and does not look around.
    setClock(400);
    EXPECT_EQ(other->getWalkingTile(), tileAt({102, 103, 7}));
    EXPECT_FALSE(from->hasCreatures());
    EXPECT_EQ(from->getTopCreature(true), nullptr);
    EXPECT_EQ(tileAt({102, 103, 7})->getTopCreature(true), other);
    other->stopWalk();
}

TEST_F(CreatureWalkTest, ASpeedChangeWhileWalkingGoesOnFromTheWalkTimer)
{
    move(m_creature, {101, 100, 7});
    setClock(350);
    EXPECT_EQ(m_creature->getWalkedPixels(), 16);
    // Twice as fast: 150 * 1000 / 440 = 340 ms, up to 350; the step is done.
    m_creature->setSpeed(440);
    EXPECT_FALSE(m_creature->isWalking());
    EXPECT_EQ(m_creature->getWalkOffset(), Point(0, 0));
}

TEST_F(CreatureWalkTest, AFollowedCreatureUpdatesItsStepOnEveryPoll)
{
    m_creature->setCameraFollowing(true);
    move(m_creature, {101, 100, 7});
    // The clock has not moved: each poll still updates the step.
    setClock(100);
    const int walked = m_creature->getWalkedPixels();
    EXPECT_EQ(walked, 4);
    g_clock.setMicros(g_clock.micros() + 50'000);
    g_dispatcher.poll();
    EXPECT_EQ(m_creature->getWalkedPixels(), 6) << "no 16 ms wait while followed";
}

// The dispatcher's shut-down runs the posted events until none is left,
// with the clock standing: a followed creature mid-step must not post its
// update for ever (the client hung on closing while the player walked).
TEST_F(CreatureWalkTest, AFollowedCreatureMidStepLetsTheDispatcherShutDown)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    m_creature->setCameraFollowing(true);
    move(m_creature, {101, 100, 7});
    setClock(100);
    ASSERT_TRUE(m_creature->isWalking());
    EXPECT_EXIT(
        {
            alarm(10);
            g_dispatcher.shutdown();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(CreatureWalkTest, TheNewWalkAnimationUsesEveryPhase)
{
    useVersion(1100, {GameFeatures::FeatureNewWalkAnimation});
    Outfit outfit;
    outfit.setLookType(worldtypes::Walker);
    m_creature->setOutfit(outfit);
    move(m_creature, {101, 100, 7});
    std::vector<int> phases;
    for (int t = 0; t < 700; t += 100) {
        setClock(t);
        phases.push_back(m_creature->getWalkAnimationPhase());
    }
    EXPECT_EQ(phases, (std::vector<int>{1, 2, 3, 4, 1, 2, 3})) << ::testing::PrintToString(phases);
}

TEST_F(CreatureWalkTest, AFollowedCreaturesStepsAndJumpsMoveTheCamera)
{
    struct CameraView : MapListener
    {
        void requestUpdateVisibleTiles() override { ++moves; }
        int moves{0};
    };
    const auto view = std::make_shared<CameraView>();
    g_map.addMapView(view);
    move(m_creature, {101, 100, 7});
    setClock(100);
    EXPECT_EQ(view->moves, 0) << "nobody follows it";
    m_creature->stopWalk();

    m_creature->setCameraFollowing(true);
    move(m_creature, {102, 100, 7});
    EXPECT_EQ(view->moves, 2) << "appearing elsewhere, then the step's first offset";
    setClock(150);
    EXPECT_EQ(view->moves, 3);
    g_dispatcher.poll();
    EXPECT_EQ(view->moves, 3) << "an unchanged offset moves nothing";
    m_creature->stopWalk();
    m_creature->jump(10, 100);
    EXPECT_EQ(view->moves, 4);
    g_map.removeMapView(view);
}
