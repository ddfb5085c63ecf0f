/*
 * Checks SoundEffect and the reverb presets by setting properties and reading them back from
 * OpenAL through the EFX extension. Tests that read properties open the null device first, then
 * let g_sounds create the effect, apply a preset and compare single values. The preset table is
 * also tested on its own, without a device, and the last test runs the effect operations with no
 * context to see what they log.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <AL/al.h>
#include <AL/efx.h>

#include "sound/reverbpresets.h"
#include "sound/soundeffect.h"
#include "sound/soundsource.h"
#include "soundtest.h"

namespace {

using soundtest::SoundTest;

class SoundEffectTest : public SoundTest
{
protected:
    // EFX functions belong to an extension, so they are looked up at run time instead of being
    // linked. The lookup needs a current context, so call this only after openNullDevice.
    static float effectFloat(const SoundEffect& effect, ALenum property)
    {
        auto get = reinterpret_cast<LPALGETEFFECTF>(alGetProcAddress("alGetEffectf"));
        // OpenAL leaves the value alone when it refuses a query. No test here expects a negative
        // number, so -1 makes a refused read fail the comparison.
        ALfloat value = -1.0f;
        get(effect.getEffectId(), property, &value);
        return value;
    }
    static ALint effectInt(const SoundEffect& effect, ALenum property)
    {
        auto get = reinterpret_cast<LPALGETEFFECTI>(alGetProcAddress("alGetEffecti"));
        ALint value = -1;
        get(effect.getEffectId(), property, &value);
        return value;
    }
};

TEST_F(SoundEffectTest, APresetApplies)
{
    ASSERT_NO_FATAL_FAILURE(openNullDevice());
    // The properties read below belong to the EAX reverb, so the test stops here if that is not
    // available.
    ASSERT_TRUE(g_sounds.isEaxEnabled());
    const SoundEffectPtr effect = g_sounds.createSoundEffect();
    ASSERT_NE(effect->getEffectId(), 0u);
    ASSERT_NE(effect->getEffectSlotId(), 0u);
    EXPECT_EQ(effectInt(*effect, AL_EFFECT_TYPE), AL_EFFECT_NULL) << "nothing before the first preset";

    effect->setPreset("castleHall");
    EXPECT_EQ(effectInt(*effect, AL_EFFECT_TYPE), AL_EFFECT_EAXREVERB);
    EXPECT_FLOAT_EQ(effectFloat(*effect, AL_EAXREVERB_DIFFUSION), 0.81f);
    EXPECT_FLOAT_EQ(effectFloat(*effect, AL_EAXREVERB_GAINLF), 0.1778f);
    EXPECT_FLOAT_EQ(effectFloat(*effect, AL_EAXREVERB_DECAY_TIME), 3.14f);
    EXPECT_FLOAT_EQ(effectFloat(*effect, AL_EAXREVERB_HFREFERENCE), 5168.6001f);
    EXPECT_FLOAT_EQ(effectFloat(*effect, AL_EAXREVERB_LFREFERENCE), 139.5f);

    // The second preset replaces every property written.
    effect->setPreset("generic");
    EXPECT_FLOAT_EQ(effectFloat(*effect, AL_EAXREVERB_DIFFUSION), 1.0f);
    // The decay time was 3.14 under castleHall, so 1.49 shows that the second preset was really
    // written.
    EXPECT_FLOAT_EQ(effectFloat(*effect, AL_EAXREVERB_DECAY_TIME), 1.49f);
    EXPECT_FLOAT_EQ(effectFloat(*effect, AL_EAXREVERB_LATE_REVERB_GAIN), 1.2589f);
    EXPECT_FLOAT_EQ(effectFloat(*effect, AL_EAXREVERB_HFREFERENCE), 5000.0f);
    EXPECT_EQ(effectInt(*effect, AL_EAXREVERB_DECAY_HFLIMIT), 1);
    // OpenAL keeps the first error until it is read, so one check also covers the property reads
    // just above.
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_TRUE(takeErrors().empty());

    // A source routed through it carries the reverb without complaint.
    SoundSource source;
    source.setEffect(effect);
    EXPECT_TRUE(takeErrors().empty());
}

// Preset names are matched by exact case. Had "Generic" been taken for "generic", the decay time
// would read 1.49 at the end instead of castleHall's 3.14.
TEST_F(SoundEffectTest, AnUnknownPresetChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(openNullDevice());
    const SoundEffectPtr effect = g_sounds.createSoundEffect();
    effect->setPreset("castleHall");
    effect->setPreset("Generic");
    effect->setPreset("");
    EXPECT_EQ(takeErrors(), (std::vector<std::string>{"ERROR: Failed to find preset: Generic", "ERROR: Failed to find preset: "}));
    EXPECT_FLOAT_EQ(effectFloat(*effect, AL_EAXREVERB_DECAY_TIME), 3.14f);
}

// Each single-property setter writes its own EAX reverb property.
TEST_F(SoundEffectTest, EachSetterWritesItsProperty)
{
    ASSERT_NO_FATAL_FAILURE(openNullDevice());
    const SoundEffectPtr effect = g_sounds.createSoundEffect();
    // A new effect has the null type, which has no reverb properties; the preset makes it an EAX
    // reverb, so that the setters have something to write to.
    effect->setPreset("generic");
    const struct
    {
        void (SoundEffect::*set)(float);
        ALenum property;
        // Must lie in the property's legal range and should differ from the generic preset, or a
        // setter that did nothing would go unnoticed. Diffusion, for example, goes from 1.0 to
        // 0.25.
        float value;
    } setters[] = {
        {&SoundEffect::setReverbDensity, AL_EAXREVERB_DENSITY, 0.5f},
        {&SoundEffect::setReverbDiffusion, AL_EAXREVERB_DIFFUSION, 0.25f},
        {&SoundEffect::setReverbGain, AL_EAXREVERB_GAIN, 0.75f},
        {&SoundEffect::setReverbGainHF, AL_EAXREVERB_GAINHF, 0.125f},
        {&SoundEffect::setReverbGainLF, AL_EAXREVERB_GAINLF, 0.375f},
        {&SoundEffect::setReverbDecayTime, AL_EAXREVERB_DECAY_TIME, 2.5f},
        {&SoundEffect::setReverbDecayHfRatio, AL_EAXREVERB_DECAY_HFRATIO, 1.5f},
        {&SoundEffect::setReverbDecayLfRatio, AL_EAXREVERB_DECAY_LFRATIO, 1.25f},
        {&SoundEffect::setReverbReflectionsGain, AL_EAXREVERB_REFLECTIONS_GAIN, 2.0f},
        {&SoundEffect::setReverbReflectionsDelay, AL_EAXREVERB_REFLECTIONS_DELAY, 0.2f},
    };
    for (const auto& setter : setters) {
        ((*effect).*setter.set)(setter.value);
        EXPECT_FLOAT_EQ(effectFloat(*effect, setter.property), setter.value) << "property 0x" << std::hex << setter.property;
    }
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST(ReverbPresets, HoldTheNinetyFiveNamesAndEveryOneLoads)
{
    const std::vector<std::string> names = sound::reverbPresetNames();
    EXPECT_EQ(names.size(), 95u);
    // A set drops duplicates, so equal sizes mean that the names are unique.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size()) << "no name twice";
    EXPECT_EQ(names.front(), "generic");
    EXPECT_EQ(names.back(), "smallWaterRoom");
    for (const std::string& name : names)
        EXPECT_TRUE(sound::findReverbPreset(name)) << name;
    // The last two names differ from a real preset by case alone.
    for (const char* absent : {"castleShortPassage", "drivingInCarRacer", "cityAbandoned", "Generic", "GENERIC"})
        EXPECT_FALSE(sound::findReverbPreset(absent)) << absent;
}

// Without a device there is no EFX: the effect says so once, has no ids,
// and its presets do nothing; routing a source to it is logged.
TEST_F(SoundEffectTest, WithoutADeviceEveryOperationDoesNothing)
{
    // An effect object comes back even without a device; its zero ids are what mark it as
    // unusable.
    const SoundEffectPtr effect = g_sounds.createSoundEffect();
    EXPECT_EQ(effect->getEffectId(), 0u);
    EXPECT_EQ(effect->getEffectSlotId(), 0u);
    effect->setPreset("generic");
    effect->setReverbDecayTime(2.0f);
    SoundSource source;
    source.setEffect(effect);
    source.removeEffect();
    // Two messages for the whole sequence: one from creating the effect, one from setEffect. The
    // preset, the decay time and removeEffect add none.
    EXPECT_EQ(takeErrors(), (std::vector<std::string>{"ERROR: unable to locate OpenAl EFX extension",
                                                       "ERROR: Failed to set effect on source: no current audio context"}));
}

} // namespace
