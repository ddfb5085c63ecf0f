/*
 * Changes the look of a creature and checks the outfit it ends up with, along with the patterns,
 * mount and events that follow. Outfits go in through setOutfit, which settles the category, skips
 * an unchanged look and refuses one whose type does not exist. A transform effect takes a longer
 * way: attaching it posts the change to the dispatcher, so a poll must come before the borrowed
 * look shows, while detaching restores the old look at once. Events are collected as text, new
 * look before old, so a handler must be recorded before the change it should catch.
 */
#include <gtest/gtest.h>

#include "common/logcapture.h"
#include "creaturetest.h"

TEST_F(CreatureTest, OutfitWithoutCategoryBecomesACreatureLookAndRaisesItsChangeOnce)
{
    recordArgs(*m_creature, "onOutfitChange");
    Outfit outfit;
    outfit.setLookType(worldtypes::Human);
    outfit.setHead(19);
    m_creature->setOutfit(outfit);
    EXPECT_EQ(m_creature->getOutfit().getCategory(), ThingCategoryCreature);
    EXPECT_EQ(m_creature->getOutfit().getHeadColor(), Color(218, 218, 218));
    EXPECT_NE(m_creature->getThingType(), nullptr);
    EXPECT_TRUE(m_creature->canDraw());

    // Only the temporary flag changed: the same look.
    Outfit temporary = m_creature->getOutfit();
    temporary.setTemporary(true);
    m_creature->setOutfit(temporary);
    EXPECT_FALSE(m_creature->getOutfit().isTemporary());
    // o1 is the human look and o0 the empty one the creature started with. The second setOutfit
    // added no entry.
    EXPECT_EQ(events(), std::vector<std::string>{"onOutfitChange(o1,o0)"});

    Outfit item;
    item.setItemLookType(worldtypes::Common);
    // The false argument keeps the change silent, so the event list below is still the earlier
    // one.
    m_creature->setOutfit(item, false);
    EXPECT_EQ(m_creature->getOutfit().getCategory(), ThingCategoryItem);
    EXPECT_EQ(m_creature->getDisplacement(), Point(0, 0));
    EXPECT_EQ(events(), std::vector<std::string>{"onOutfitChange(o1,o0)"});
}

TEST_F(CreatureTest, OutfitOfAMissingTypeIsLoggedAndThePreviousStays)
{
    // The id is set so that the log message can be matched in full.
    m_creature->setId(7);
    m_creature->setOutfit(lookType(worldtypes::Human));
    LogCapture log;
    Outfit missing;
    missing.setLookType(0);
    missing.setAddons(1);
    m_creature->setOutfit(missing);
    EXPECT_NE(log.text().find("Creature::setOutfit - Invalid thing type for creature 7."), std::string::npos);
    EXPECT_EQ(m_creature->getOutfit(), lookType(worldtypes::Human));
}

TEST_F(CreatureTest, MountedCreatureUsesPatternZOneWhenItsTypeHasIt)
{
    Outfit outfit = lookType(worldtypes::Human);
    outfit.setMount(worldtypes::Horse);
    m_creature->setOutfit(outfit);
    EXPECT_EQ(m_creature->getPatternZ(), 1);
    EXPECT_EQ(m_creature->getMountThingType(), g_things.getThingType(worldtypes::Horse, ThingCategoryCreature).get());

    // The horse has one z pattern: riding on it stays at 0.
    outfit = lookType(worldtypes::Horse);
    // The assignment above replaced the whole outfit, mount included, so the mount is set again.
    outfit.setMount(worldtypes::Horse);
    m_creature->setOutfit(outfit);
    EXPECT_EQ(m_creature->getPatternZ(), 0);
}

TEST_F(CreatureTest, OutfitExtrasGiveWayToTheDefaultShaderWithTheirFeature)
{
    Outfit outfit = lookType(worldtypes::Human);
    outfit.setWings(3);
    outfit.setAura(4);
    outfit.setShader("glow");
    m_creature->setOutfit(outfit);
    EXPECT_EQ(m_creature->getOutfit().getShader(), "glow");
    EXPECT_EQ(m_creature->getOutfit().getWings(), 3);

    useVersion(1098, {18, GameFeatures::FeatureWingsAurasEffectsShader});
    // The changed addon makes this a new look. An equal one would be skipped, and the extras
    // stored earlier would stay.
    outfit.setAddons(1);
    m_creature->setOutfit(outfit);
    EXPECT_EQ(m_creature->getOutfit().getShader(), "Outfit - Default");
    EXPECT_EQ(m_creature->getOutfit().getWings(), 0);
    EXPECT_EQ(m_creature->getOutfit().getAura(), 0);
}

TEST_F(CreatureTest, ATransformEffectLendsItsLookUntilItGoes)
{
    recordArgs(*m_creature, "onOutfitChange");
    m_creature->setOutfit(lookType(worldtypes::Human), false);
    const auto effect = AttachedEffect::create(worldtypes::Horse, ThingCategoryCreature);
    effect->setTransform(true);
    effect->setDisableWalkAnimation(true);
    m_creature->setDirection(Kvn::West);
    m_creature->attachEffect(effect);
    EXPECT_EQ(effect->getDirection(), Kvn::West);
    g_dispatcher.poll(); // the look changes once the effect is attached
    EXPECT_TRUE(m_creature->isDisabledWalkAnimation());
    EXPECT_TRUE(m_creature->getOutfit().isTemporary());
    EXPECT_EQ(m_creature->getOutfit().getLookType(), worldtypes::Horse);

    // A second transform while the first holds lends nothing.
    const auto second = AttachedEffect::create(worldtypes::Walker, ThingCategoryCreature);
    second->setTransform(true);
    m_creature->attachEffect(second);
    g_dispatcher.poll();
    EXPECT_EQ(m_creature->getOutfit().getLookType(), worldtypes::Horse);
    m_creature->setDirection(Kvn::SouthEast);
    // The effect gets a straight direction: the creature's south-east reaches it as east.
    EXPECT_EQ(effect->getDirection(), Kvn::East);

    EXPECT_TRUE(m_creature->detachEffect(effect));
    EXPECT_FALSE(m_creature->isDisabledWalkAnimation());
    EXPECT_FALSE(m_creature->getOutfit().isTemporary());
    EXPECT_EQ(m_creature->getOutfit().getLookType(), worldtypes::Human);
    // The second effect lent no look, so taking it off has nothing to restore.
    EXPECT_TRUE(m_creature->detachEffect(second));
    EXPECT_EQ(m_creature->getOutfit().getLookType(), worldtypes::Human);
    // One event comes from the poll that applied the horse look and one from the detaching that
    // took it back. The human outfit was set silently at the start.
    EXPECT_EQ(events(), (std::vector<std::string>{"onOutfitChange(o2,o1)", "onOutfitChange(o1,o2)"}));
}
