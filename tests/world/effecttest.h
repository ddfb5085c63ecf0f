#pragma once

#include "core/clock.h"
#include "things/framephaseanimation.h"
#include "world/effect.h"
#include "world/effectsources.h"
#include "world/map.h"
#include "world/missile.h"
#include "worldtest.h"

// Effect and missile types of the effect and missile tests, by client id.
namespace effecttypes {
constexpr uint16_t Plain = 1; // 1 x 1 patterns, 10 phases (of 50 to 100 ms with animators)
constexpr uint16_t Wide = 2; // 3 x 2 patterns, 4 phases
constexpr uint16_t Unpatterned = 3; // no x patterns
constexpr uint16_t Large = 4; // 2 x 2 tiles, 10 phases
constexpr uint16_t Still = 5; // one phase: no animator
constexpr uint16_t Slow = Effect::SlowEffectId; // 10 phases
constexpr uint16_t Count = 40; // ids below this are effects
constexpr uint16_t Arrow = 1; // missile: 3 x 3 patterns
constexpr uint16_t MissileCount = 3;
} // namespace effecttypes

// The world fixture with a definition file of its own effects and missiles,
// on a driven clock.
class EffectTest : public WorldTest
{
public:
    static constexpr int64_t Start = 1'000'000;

    // The clock at `millis` after the start; due tasks run.
    static void at(int64_t millis)
    {
        g_clock.setMicros((Start + millis) * 1000);
        g_dispatcher.poll();
    }
    // The removal tasks still waiting run now, not in a later test; the
    // clock goes back to real time.
    static void runEveryTask()
    {
        at(100'000'000);
        g_clock.update();
    }

protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        loadDefinitions(false);
        g_map.init();
        at(0);
    }
    void TearDown() override
    {
        runEveryTask();
        g_map.clean();
        g_effectSources = {};
        WorldTest::TearDown();
    }

    // Reloads the types for the layout with animators (feature 59) or without.
    void loadDefinitions(bool animators)
    {
        if (animators)
            useVersion(1098, {18, GameFeatures::FeatureFrameAnimator});
        g_things.init();
        assetgen::DatLayout layout;
        layout.animators = animators;
        ::writeFile(m_dir.file("effects.dat"), assetgen::writeDat(definitions(), layout));
        ASSERT_TRUE(g_things.loadDat("effects.dat"));
    }

    static assetgen::DatType effect(uint8_t patternX, uint8_t patternY, uint8_t phases, uint8_t size = 1)
    {
        assetgen::DatType result = type({}, patternX, patternY, phases);
        auto& group = result.groups.front();
        group.width = group.height = size;
        group.sprites.assign(size_t(size) * size * patternX * patternY * phases, 0);
        group.animator =
            assetgen::animatorRecord(false, 1, 0, std::vector<std::pair<uint32_t, uint32_t>>(phases, {50, 100}));
        return result;
    }
    static assetgen::DatFile definitions()
    {
        assetgen::DatFile file;
        file.items = {type({}, 1, 1, 1)};
        file.effects.assign(effecttypes::Count - 1, effect(1, 1, 10));
        file.effects[effecttypes::Wide - 1] = effect(3, 2, 4);
        file.effects[effecttypes::Unpatterned - 1] = effect(0, 1, 1);
        file.effects[effecttypes::Large - 1] = effect(1, 1, 10, 2);
        file.effects[effecttypes::Still - 1] = effect(1, 1, 1);
        file.missiles.assign(effecttypes::MissileCount - 1, type({}, 3, 3, 1));
        return file;
    }
};
