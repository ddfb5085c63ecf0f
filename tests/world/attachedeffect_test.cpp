/*
 * Checks effects made directly from a thing and effects cloned from registered templates. A
 * template is registered once under an id, and getById answers with a new clone that carries the
 * template's settings and Lua handlers. Bad ids, missing files and out-of-range directions must
 * fail with a log line, which LogCapture counts, and not disturb what is already stored. The wave
 * test needs no thing, just a clock set by hand.
 */
#include <gtest/gtest.h>

#include "common/logcapture.h"
#include "worldtest.h"

using AttachedEffectTest = WorldTest;

TEST_F(AttachedEffectTest, CreateRefusesThingsOutsideTheLists)
{
    const size_t effects = g_things.getThingTypes(ThingCategoryEffect).size();
    // The refused cases are id 0, the category ThingLastCategory, and the list's size used as an
    // id, which is one past its last index.
    for (const auto& [id, category] : {std::pair<uint16_t, ThingCategory>{0, ThingCategoryEffect},
                                       std::pair<uint16_t, ThingCategory>{1, ThingLastCategory},
                                       std::pair<uint16_t, ThingCategory>{uint16_t(effects), ThingCategoryEffect}}) {
        LogCapture log;
        EXPECT_EQ(AttachedEffect::create(id, category), nullptr);
        EXPECT_EQ(log.count("AttachedEffectManager::getInstance(" + std::to_string(id) + ", " +
                            std::to_string(int(category)) + "): invalid thing with id or category."),
                  1u);
    }
    EXPECT_NE(AttachedEffect::create(worldtypes::Effect, ThingCategoryEffect), nullptr);
}

TEST_F(AttachedEffectTest, TheRegistryHandsOutFreshClonesWithTheTemplatesHandlers)
{
    const auto registered = g_attachedEffects.registerByThing(7, "spark", worldtypes::Effect, ThingCategoryEffect);
    ASSERT_NE(registered, nullptr);
    registered->setLoop(3);
    registered->setPermanent(true);
    recordEvent(*registered, "onAttach");
    {
        LogCapture log;
        // Both calls fail on the taken id 7. The image call reports that too, although the test
        // creates no file for /none.
        EXPECT_EQ(g_attachedEffects.registerByThing(7, "other", 1, ThingCategoryEffect), nullptr);
        EXPECT_EQ(g_attachedEffects.registerByImage(7, "other", "/none", true), nullptr);
        EXPECT_EQ(g_attachedEffects.getById(8), nullptr);
        EXPECT_EQ(log.count("AttachedEffectManager::registerByThing(7, other): has already been registered."), 1u);
        EXPECT_EQ(log.count("AttachedEffectManager::registerByImage(7, other): has already been registered."), 1u);
        EXPECT_EQ(log.count("AttachedEffectManager::getById(8): not found."), 1u);
    }

    const auto first = g_attachedEffects.getById(7);
    const auto second = g_attachedEffects.getById(7);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_NE(first, registered);
    EXPECT_EQ(first->getId(), 7);
    EXPECT_EQ(first->getName(), "spark");
    EXPECT_TRUE(first->isPermanent());
    // Clones keep their own loop count: writing 1 to the first leaves the template's 3 in the
    // second.
    first->setLoop(1);
    EXPECT_EQ(second->getLoop(), 3);

    // The clone's own handler table: dropping it leaves the template's.
    const auto owner = item(worldtypes::Common);
    owner->attachEffect(first);
    g_dispatcher.poll();
    EXPECT_EQ(events(), std::vector<std::string>{"onAttach"});
    first->clearLuaField("onAttach");
    EXPECT_TRUE(registered->hasLuaField("onAttach"));
    EXPECT_TRUE(second->hasLuaField("onAttach"));

    // Registering does not look the thing up, so id 999 still yields a template. The failure comes
    // from getById, whose callers must expect null even for a registered id.
    const auto invalid = g_attachedEffects.registerByThing(9, "broken", 999, ThingCategoryEffect);
    ASSERT_NE(invalid, nullptr);
    LogCapture log;
    EXPECT_EQ(g_attachedEffects.getById(9), nullptr);
    EXPECT_EQ(log.count("AttachedEffectManager::getById(9): invalid thing with id 999."), 1u);
}

TEST_F(AttachedEffectTest, ImageTemplatesNeedTheirFile)
{
    LogCapture log;
    EXPECT_EQ(g_attachedEffects.registerByImage(3, "halo", "/halo", false), nullptr);
    EXPECT_EQ(log.count("AttachedEffectManager::registerByImage(3, halo): Texture(/halo) not found."), 1u);
    ::writeFile(m_dir.file("halo.png"), "not decoded before a clone");
    // The refused attempt did not use up id 3, so the same id works once halo.png exists. The path
    // is given and kept without its extension.
    const auto halo = g_attachedEffects.registerByImage(3, "halo", "/halo", false);
    ASSERT_NE(halo, nullptr);
    EXPECT_EQ(halo->getTexturePath(), "/halo");
}

TEST_F(AttachedEffectTest, DirectionTablesStayWithinTheirEightEntries)
{
    const auto effect = AttachedEffect::create(worldtypes::Effect, ThingCategoryEffect);
    effect->setOnTop(true);
    effect->setOffset(-4, 6);
    // setOnTop and setOffset write all eight entries, while setDirOffset below changes East alone.
    for (int d = 0; d < 8; ++d) {
        const auto& entry = effect->getDirOffset(static_cast<Kvn::Direction>(d));
        EXPECT_TRUE(entry.onTop);
        EXPECT_EQ(entry.x, -4);
        EXPECT_EQ(entry.y, 6);
    }
    effect->setDirOffset(Kvn::East, 2, 3, false);
    EXPECT_FALSE(effect->getDirOffset(Kvn::East).onTop);
    EXPECT_EQ(effect->getDirOffset(Kvn::East).x, 2);

    LogCapture log;
    // Writing at such an index would land outside the table, so each call is refused with one log
    // line and the last entry keeps its value.
    effect->setOnTopByDir(Kvn::InvalidDirection, false);
    effect->setDirOffset(static_cast<Kvn::Direction>(200), 1, 1, false);
    EXPECT_EQ(log.count("is not one of the 8 directions"), 2u);
    EXPECT_TRUE(effect->getDirOffset(Kvn::NorthWest).onTop);

    // Here 9 is not refused: the effect ends up facing NorthWest, so its direction still indexes
    // the table.
    effect->setDirection(static_cast<Kvn::Direction>(9));
    EXPECT_EQ(effect->getDirection(), Kvn::NorthWest);
}

TEST_F(AttachedEffectTest, WavesRiseAndFallAndRestAtTheirMinimumWithoutAPeriod)
{
    g_clock.setMicros(2'000'000'000);
    AttachedEffect::Wave wave;
    wave.minimum = 3;
    wave.height = 10;
    wave.speed = 100;
    // The timer starts from the current clock, so the clock has to be set first. With height 10
    // the wave climbs from 3 to 13 in 10 ms and is back at 3 after 20.
    wave.timer.restart();
    for (const auto& [ms, value] : {std::pair{0, 3}, std::pair{5, 8}, std::pair{10, 13}, std::pair{15, 8}, std::pair{20, 3}}) {
        g_clock.setMicros(2'000'000'000 + ms * 1000);
        EXPECT_EQ(wave.value(1.0f), value) << ms;
    }
    // 2 x 1 x 0.4 has no integer part: no period, the minimum (3 x 0.4).
    wave.height = 1;
    EXPECT_EQ(wave.value(0.4f), 1);
}
