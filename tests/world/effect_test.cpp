/*
 * Checks how long an effect runs, whether a tile takes another one beside it, and which pattern it
 * shows. A test moves the clock with at() and then looks at the tile or the effect. The duration
 * is the phase count times a tick of 75 ms or, once definitions with animators are loaded, comes
 * from the animator. It also sets the start delay of a later effect on the same tile, so tests
 * that compare times need an empty tile and a known clock.
 */
#include "common/logcapture.h"
#include "effecttest.h"

namespace {

// Returns the effect even if the tile refused it, so the tile's own list has to be checked to
// learn whether it was added. The start delay can be read from the returned effect afterwards.
EffectPtr effectOn(const TilePtr& tile, uint16_t id)
{
    const auto effect = Effect::create(id);
    tile->addThing(effect, -1);
    return effect;
}

} // namespace

class EffectTimingTest : public EffectTest
{
protected:
    // Made directly and not by g_map, so a test can swap in an empty tile at will.
    TilePtr m_tile = std::make_shared<Tile>(Position(100, 100, 7));
};

TEST_F(EffectTimingTest, EffectKeepsItsIdForOneOutsideTheTypes)
{
    const auto effect = Effect::create(effecttypes::Plain);
    EXPECT_TRUE(effect->isEffect());
    EXPECT_FALSE(effect->isMissile());
    EXPECT_EQ(effect->getId(), effecttypes::Plain);
    EXPECT_EQ(effect->getThingType()->getCategory(), ThingCategoryEffect);
    // Count and 0 lie outside the valid ids, above and below. Both are ignored and the effect
    // keeps its type.
    effect->setId(effecttypes::Count);
    EXPECT_EQ(effect->getId(), effecttypes::Plain);
    effect->setId(0);
    EXPECT_EQ(effect->getId(), effecttypes::Plain);
}

TEST_F(EffectTimingTest, RunsItsPhasesTimesTheTicksAndEffect33FourTimesLonger)
{
    // 10 phases x 75 ms = 750 and 4 x 75 = 300; the slow effect takes 4 x 750 = 3000.
    EXPECT_EQ(effectOn(m_tile, effecttypes::Plain)->getDuration(), 750);
    EXPECT_EQ(effectOn(m_tile, effecttypes::Wide)->getDuration(), 300);
    EXPECT_EQ(effectOn(m_tile, effecttypes::Slow)->getDuration(), 3000);
}

TEST_F(EffectTimingTest, AnEffectLeavesTheMapWhenItsRunEnds)
{
    const Position position(100, 100, 7);
    const auto plain = Effect::create(effecttypes::Plain);
    const auto slow = Effect::create(effecttypes::Slow);
    g_map.addThing(plain, position);
    g_map.addThing(slow, position);
    const TilePtr tile = g_map.getTile(position);
    ASSERT_NE(tile, nullptr);
    // Each end is checked one millisecond early and then exactly: the effect is gone as soon as
    // the clock reaches its full duration.
    at(749);
    EXPECT_EQ(tile->getEffects().size(), 2u);
    at(750);
    EXPECT_EQ(tile->getEffects(), std::vector<ThingPtr>{slow});
    at(2999);
    EXPECT_EQ(tile->getEffects().size(), 1u);
    at(3000);
    EXPECT_TRUE(tile->getEffects().empty());
}

TEST_F(EffectTimingTest, WithAnimatorsTheAnimatorGivesTheDurationAndAnEndlessOneStays)
{
    loadDefinitions(true);
    const auto effect = effectOn(m_tile, effecttypes::Plain);
    // The animator gives 1000 ms where the ticks gave 750 for the same type.
    EXPECT_EQ(effect->getDuration(), 1000);
    EXPECT_FALSE(effect->isPermanent());

    // Loop types 0 (endless) and -1 (ping-pong) never end by themselves.
    for (int loopType : {0, -1}) {
        // The animator is shared by the effects of a type, so setting it up through a throwaway
        // effect also changes the one created below.
        Effect::create(effecttypes::Wide)->getIdleAnimator()->setup(false, 0, loopType, 0, {{50, 100}, {50, 100}});
        // The loop type shifts the position to y 100 and y 99. The endless effect of the first
        // round stays on its tile, where a second one of the same id would run into it.
        const Position position(100, 100 + loopType, 7);
        const auto endless = Effect::create(effecttypes::Wide);
        g_map.addThing(endless, position);
        const TilePtr tile = g_map.getTile(position);
        EXPECT_TRUE(endless->isPermanent()) << loopType;
        at(100'000);
        EXPECT_EQ(tile->getEffects(), std::vector<ThingPtr>{endless}) << loopType;
    }

    // A type of one phase has no animator: it runs its ticks and goes.
    const Position position(100, 110, 7);
    const auto still = Effect::create(effecttypes::Still);
    g_map.addThing(still, position);
    const TilePtr tile = g_map.getTile(position);
    EXPECT_EQ(still->getDuration(), 75);
    // The loop left the clock at 100 000 and the effect was added then, so it ends at 100 000 +
    // 75.
    at(100'075);
    EXPECT_TRUE(tile->getEffects().empty());
}

TEST_F(EffectTimingTest, ASecondEffectOfOneIdIsDroppedEarlyAndDelayedLater)
{
    // Plain: 10 phases of 75 ms, so the first must have run 3 x 75 ms and
    // the second waits for a third of 750 ms.
    struct Case
    {
        int64_t elapsed;
        bool added;
        uint16_t delay;
    };
    // At 225 the limit is reached but not passed, so the second effect is still dropped; at 226 it
    // joins. Its delay is what remains of 250 ms: 250 - 226 = 24, 250 - 249 = 1, and 0 once 250
    // has gone by. A dropped effect keeps a delay of 0.
    const Case cases[] = {{0, false, 0}, {225, false, 0}, {226, true, 24}, {249, true, 1}, {400, true, 0}};
    for (const Case& c : cases) {
        // Each case needs an empty tile and the clock back at 0, or effects left from the case
        // before would count as well.
        m_tile = std::make_shared<Tile>(Position(100, 100, 7));
        at(0);
        effectOn(m_tile, effecttypes::Plain);
        at(c.elapsed);
        const auto second = effectOn(m_tile, effecttypes::Plain);
        EXPECT_EQ(m_tile->getEffects().size(), c.added ? 2u : 1u) << c.elapsed;
        EXPECT_EQ(second->getStartDelay(), c.delay) << c.elapsed;
    }
}

TEST_F(EffectTimingTest, EffectsOfOtherIdsJoinAtOnceUnlessOptimised)
{
    effectOn(m_tile, effecttypes::Plain);
    EXPECT_EQ(effectOn(m_tile, effecttypes::Wide)->getStartDelay(), 0);
    EXPECT_EQ(m_tile->getEffects().size(), 2u);

    // Optimised, every effect waits for the drawn ones (by 750 / 1.5 ms)...
    g_effectSources.optimisation = [] { return true; };
    m_tile = std::make_shared<Tile>(Position(100, 100, 7));
    effectOn(m_tile, effecttypes::Plain);
    // (Wide has 4 phases: it waits for one frame of 75 ms.)
    at(75);
    // Exactly 75 ms have passed, which is not more than the one frame, so this effect is dropped.
    effectOn(m_tile, effecttypes::Wide);
    EXPECT_EQ(m_tile->getEffects().size(), 1u);
    at(300);
    const auto late = effectOn(m_tile, effecttypes::Wide);
    EXPECT_EQ(m_tile->getEffects().size(), 2u);
    // The wait is 750 / 1.5 = 500 ms from the start of the first effect, and 300 of them are over.
    EXPECT_EQ(late->getStartDelay(), 200);

    // ... and a larger one hides them instead.
    const auto large = effectOn(m_tile, effecttypes::Large);
    // The hidden effects stay on the tile and still count; they just stop being drawable.
    EXPECT_EQ(m_tile->getEffects().size(), 3u);
    EXPECT_EQ(large->getStartDelay(), 0);
    for (const auto& effect : m_tile->getEffects())
        EXPECT_EQ(effect->isDrawable(), effect == large);
}

TEST_F(EffectTimingTest, WithAnimatorsTheShortestPhaseSetsTheWait)
{
    loadDefinitions(true);
    // 10 phases of at least 50 ms: 3 x 50 ms.
    effectOn(m_tile, effecttypes::Plain);
    at(150);
    effectOn(m_tile, effecttypes::Plain);
    EXPECT_EQ(m_tile->getEffects().size(), 1u);
    at(151);
    // The effect dropped at 150 left no trace, so the wait is measured from the first one: 333 -
    // 151 = 182.
    EXPECT_EQ(effectOn(m_tile, effecttypes::Plain)->getStartDelay(), 1000 / 3 - 151);
}

TEST_F(EffectTimingTest, PatternsFollowThePositionAndATypeWithoutThemIsReported)
{
    const auto wide = Effect::create(effecttypes::Wide);
    wide->setPosition(Position(100, 101, 7));
    EXPECT_EQ(std::make_pair(wide->getPatternX(), wide->getPatternY()), std::make_pair(1, 1));
    const auto unpatterned = Effect::create(effecttypes::Unpatterned);
    LogCapture log;
    unpatterned->setPosition(Position(101, 101, 7));
    EXPECT_EQ(log.count("Failed to send magic effect 3. No sprites declared."), 1u);
    // The report does not stop the move: the position is taken and the patterns stay at 0.
    EXPECT_EQ(unpatterned->getPosition(), Position(101, 101, 7));
    EXPECT_EQ(std::make_pair(unpatterned->getPatternX(), unpatterned->getPatternY()), std::make_pair(0, 0));
    // An effect without an id has no place to take.
    const auto none = Effect::create(0);
    none->setPosition(Position(101, 101, 7));
    EXPECT_EQ(none->getPosition(), Position());
}

// Without the feature, dx 2 of 2 patterns leaves r = 0 and gives 1 - 0 = 1, dx 5 of 4 leaves 1 and
// gives 0, and dx 2 of 3 gives 1 - 2 = -1, wrapped to 2. With it, dx 4 of 3 gives the plain
// remainder 1. y is not mirrored: dy 3 of 2 gives 1 either way.
TEST(EffectPatterns, DrawnPatternsAgainstTheCentre)
{
    struct Case
    {
        int dx, dy, patternsX, patternsY;
        bool byOffset;
        int x, y;
    };
    // Without the feature x mirrors as 1 - r; the types wider than two
    // patterns wrap back into their range.
    const Case cases[] = {
        {0, 0, 1, 1, false, 0, 0},   {1, 0, 2, 1, false, 0, 0}, {2, 0, 2, 1, false, 1, 0},  {2, 3, 3, 2, false, 2, 1},
        {-1, -1, 3, 2, false, 1, 1}, {5, 0, 4, 1, false, 0, 0}, {-1, -1, 3, 2, true, 2, 1}, {4, 3, 3, 2, true, 1, 1},
    };
    const Position centre(100, 100, 7);
    for (const Case& c : cases) {
        g_gameFeatures.setFeature(GameFeatures::FeatureEffectPatternsByOffset, c.byOffset);
        const Position at(100 + c.dx, 100 + c.dy, 7);
        const auto patterns = Effect::drawPatterns(at, centre, c.patternsX, c.patternsY);
        EXPECT_EQ(patterns, std::make_pair(c.x, c.y))
            << c.dx << "," << c.dy << " of " << c.patternsX << " " << c.byOffset;
    }
    // The last case leaves the feature on, and g_gameFeatures is global, so it is switched off for
    // the tests that follow.
    g_gameFeatures.disableFeature(GameFeatures::FeatureEffectPatternsByOffset);
}
