#include "effecttest.h"

using EffectIdTest = EffectTest;

TEST_F(EffectIdTest, EffectKeepsItsIdForOneOutsideTheTypes)
{
    const auto effect = Effect::create(effecttypes::Plain);
    EXPECT_TRUE(effect->isEffect());
    EXPECT_FALSE(effect->isMissile());
    EXPECT_EQ(effect->getId(), effecttypes::Plain);
    EXPECT_EQ(effect->getThingType()->getCategory(), ThingCategoryEffect);
    effect->setId(effecttypes::Count);
    EXPECT_EQ(effect->getId(), effecttypes::Plain);
    effect->setId(0);
    EXPECT_EQ(effect->getId(), effecttypes::Plain);
}

TEST_F(EffectIdTest, MissileStoresZeroForAnIdOutsideTheTypes)
{
    const auto missile = Missile::create(effecttypes::Arrow);
    EXPECT_TRUE(missile->isMissile());
    EXPECT_FALSE(missile->isEffect());
    EXPECT_EQ(missile->getId(), effecttypes::Arrow);
    EXPECT_EQ(missile->getThingType()->getCategory(), ThingCategoryMissile);
    missile->setId(effecttypes::MissileCount);
    EXPECT_EQ(missile->getId(), 0u);
}
