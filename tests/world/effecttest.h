#pragma once

#include "world/effect.h"
#include "world/missile.h"
#include "worldtest.h"

// Effect and missile types of the effect and missile tests, by client id.
namespace effecttypes {
constexpr uint16_t Plain = 1; // 1 x 1 patterns, 10 phases
constexpr uint16_t Wide = 2; // 3 x 2 patterns, 4 phases
constexpr uint16_t Unpatterned = 3; // no x patterns
constexpr uint16_t Count = 40; // ids below this are effects; 33 is 10 phases
constexpr uint16_t Arrow = 1; // missile: 3 x 3 patterns
constexpr uint16_t MissileCount = 3;
} // namespace effecttypes

// The world fixture with a definition file of its own effects and missiles.
class EffectTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        g_things.init();
        ::writeFile(m_dir.file("effects.dat"), assetgen::writeDat(definitions(), assetgen::DatLayout{}));
        ASSERT_TRUE(g_things.loadDat("effects.dat"));
    }

    static assetgen::DatFile definitions()
    {
        assetgen::DatFile file;
        file.items = {type({}, 1, 1, 1)};
        file.effects.assign(effecttypes::Count - 1, type({}, 1, 1, 10));
        file.effects[effecttypes::Wide - 1] = type({}, 3, 2, 4);
        file.effects[effecttypes::Unpatterned - 1] = type({}, 0, 1, 1);
        file.missiles.assign(effecttypes::MissileCount - 1, type({}, 3, 3, 1));
        return file;
    }
};
