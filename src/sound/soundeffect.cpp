/*
 * Creates an EFX effect and slot, fills the effect with reverb properties and attaches it to the
 * slot. A preset goes through a table that pairs each property with its EAX and standard names,
 * while the single setters share one helper that makes the same choice of name. Nothing written to
 * the effect is heard until it is attached again. A preset has to be loaded before the single
 * setters can work, because a new effect is of the null type and takes no reverb properties.
 */
#include "sound/soundeffect.h"

#include <iostream>

#include <AL/alc.h>

#include "core/logger.h"
#include "sound/alerror.h"
#include "sound/efxfunctions.h"
#include "sound/reverbpresets.h"
#include "sound/reverbproperties.h"
#include "sound/soundmanager.h"

using sound::g_efx;

// Both ids are stored only after both objects were made, so each early return leaves them 0. The
// other methods take an effect id of 0 as the sign to do nothing.
SoundEffect::SoundEffect(void* device)
{
    init(device);

    if (!alcIsExtensionPresent(static_cast<ALCdevice*>(m_device), "ALC_EXT_EFX")) {
        g_logger.error("unable to locate OpenAl EFX extension");
        return;
    }
    if (!g_efx.alGenEffects || !g_efx.alGenAuxiliaryEffectSlots) {
        g_logger.error("unable to load OpenAl EFX extension");
        return;
    }

    ALuint effect = 0;
    ALuint slot = 0;
    // An error an earlier, unchecked call left pending is not ours.
    sound::takeAlError();
    // One check covers both calls, so a failure does not tell which of them worked. The locals
    // start at 0, and a value other than 0 marks the one to delete again.
    g_efx.alGenEffects(1, &effect);
    g_efx.alGenAuxiliaryEffectSlots(1, &slot);
    if (sound::takeAlError() != AL_NO_ERROR) {
        g_logger.error("Failed to generate effects or slots");
        // What one of the two calls made must not leak.
        if (effect != 0 && g_efx.alDeleteEffects)
            g_efx.alDeleteEffects(1, &effect);
        if (slot != 0 && g_efx.alDeleteAuxiliaryEffectSlots)
            g_efx.alDeleteAuxiliaryEffectSlots(1, &slot);
        // Drops an error the cleanup itself may have raised, so that a later check does not take
        // it for its own.
        sound::takeAlError();
        return;
    }
    m_effectId = effect;
    m_effectSlotId = slot;
}

// The effect can go first because the slot keeps its own copy of the properties. OpenAL refuses to
// delete a slot that a source still sends to, so sources have to be detached before this runs; a
// refusal is logged.
SoundEffect::~SoundEffect()
{
    if (m_effectId != 0 && g_efx.alDeleteEffects) {
        const ALuint effect = m_effectId;
        g_efx.alDeleteEffects(1, &effect);
        const int error = sound::takeAlError();
        if (error != AL_NO_ERROR)
            g_logger.error("error while deleting sound effect: {}", sound::alErrorText(error));
    }
    if (m_effectSlotId != 0 && g_efx.alDeleteAuxiliaryEffectSlots) {
        const ALuint slot = m_effectSlotId;
        g_efx.alDeleteAuxiliaryEffectSlots(1, &slot);
        const int error = sound::takeAlError();
        if (error != AL_NO_ERROR)
            g_logger.error("error while deleting sound aux effect slot: {}", sound::alErrorText(error));
    }
}

// Fills the shared function table g_efx, which the constructor tests right afterwards. It makes no
// effect or slot.
void SoundEffect::init(void* device)
{
    m_device = device;
    sound::loadEfxFunctions();
}

// An unknown name leaves the reverb as it was.
void SoundEffect::setPreset(const std::string& presetName)
{
    const ReverbProperties* properties = sound::findReverbPreset(presetName);
    if (!properties) {
        g_logger.error("Failed to find preset: {}", presetName);
        return;
    }
    loadPreset(*properties);
}

namespace {

// Each property a preset writes: its EAX reverb name, its standard reverb
// name (0: standard reverb has none) and where the preset holds it.
struct ReverbWrite
{
    ALenum eax;
    ALenum standard;
    // Returns a pointer, not a value, so that one signature serves both a single float and the
    // first element of a three-float vector.
    const float* (*value)(const EFXEAXREVERBPROPERTIES&);
    // True for the pan vectors, which need alEffectfv and exist only in EAX reverb.
    bool vector;
};

// The lambdas capture nothing, so they convert to the plain function pointer in ReverbWrite.
#define KVN_REVERB_FLOAT(eax, standard, field) {eax, standard, [](const EFXEAXREVERBPROPERTIES& p) -> const float* { return &p.field; }, false}
#define KVN_REVERB_VECTOR(eax, field) {eax, 0, [](const EFXEAXREVERBPROPERTIES& p) -> const float* { return p.field; }, true}
// The 22 rows cover all 26 floats of a preset: 20 single values and two pans of three floats each.
// The decay HF limit is an integer, so loadPreset writes it apart from the table.
const ReverbWrite ReverbWrites[] = {
    KVN_REVERB_FLOAT(AL_EAXREVERB_DENSITY, AL_REVERB_DENSITY, flDensity),
    KVN_REVERB_FLOAT(AL_EAXREVERB_DIFFUSION, AL_REVERB_DIFFUSION, flDiffusion),
    KVN_REVERB_FLOAT(AL_EAXREVERB_GAIN, AL_REVERB_GAIN, flGain),
    KVN_REVERB_FLOAT(AL_EAXREVERB_GAINHF, AL_REVERB_GAINHF, flGainHF),
    KVN_REVERB_FLOAT(AL_EAXREVERB_GAINLF, 0, flGainLF),
    KVN_REVERB_FLOAT(AL_EAXREVERB_DECAY_TIME, AL_REVERB_DECAY_TIME, flDecayTime),
    KVN_REVERB_FLOAT(AL_EAXREVERB_DECAY_HFRATIO, AL_REVERB_DECAY_HFRATIO, flDecayHFRatio),
    KVN_REVERB_FLOAT(AL_EAXREVERB_DECAY_LFRATIO, 0, flDecayLFRatio),
    KVN_REVERB_FLOAT(AL_EAXREVERB_REFLECTIONS_GAIN, AL_REVERB_REFLECTIONS_GAIN, flReflectionsGain),
    KVN_REVERB_FLOAT(AL_EAXREVERB_REFLECTIONS_DELAY, AL_REVERB_REFLECTIONS_DELAY, flReflectionsDelay),
    KVN_REVERB_VECTOR(AL_EAXREVERB_REFLECTIONS_PAN, flReflectionsPan),
    KVN_REVERB_FLOAT(AL_EAXREVERB_LATE_REVERB_GAIN, AL_REVERB_LATE_REVERB_GAIN, flLateReverbGain),
    KVN_REVERB_FLOAT(AL_EAXREVERB_LATE_REVERB_DELAY, AL_REVERB_LATE_REVERB_DELAY, flLateReverbDelay),
    KVN_REVERB_VECTOR(AL_EAXREVERB_LATE_REVERB_PAN, flLateReverbPan),
    KVN_REVERB_FLOAT(AL_EAXREVERB_ECHO_TIME, 0, flEchoTime),
    KVN_REVERB_FLOAT(AL_EAXREVERB_ECHO_DEPTH, 0, flEchoDepth),
    KVN_REVERB_FLOAT(AL_EAXREVERB_MODULATION_TIME, 0, flModulationTime),
    KVN_REVERB_FLOAT(AL_EAXREVERB_MODULATION_DEPTH, 0, flModulationDepth),
    KVN_REVERB_FLOAT(AL_EAXREVERB_AIR_ABSORPTION_GAINHF, AL_REVERB_AIR_ABSORPTION_GAINHF, flAirAbsorptionGainHF),
    KVN_REVERB_FLOAT(AL_EAXREVERB_HFREFERENCE, 0, flHFReference),
    KVN_REVERB_FLOAT(AL_EAXREVERB_LFREFERENCE, 0, flLFReference),
    KVN_REVERB_FLOAT(AL_EAXREVERB_ROOM_ROLLOFF_FACTOR, AL_REVERB_ROOM_ROLLOFF_FACTOR, flRoomRolloffFactor),
};
#undef KVN_REVERB_FLOAT
#undef KVN_REVERB_VECTOR

} // namespace

// Rewrites the whole effect and then attaches it, so values from earlier single setters are
// replaced.
void SoundEffect::loadPreset(const ReverbProperties& properties)
{
    // Without an effect there is nothing to write to; making it was logged.
    if (m_effectId == 0 || !g_efx.alEffecti || !g_efx.alEffectf || !g_efx.alEffectfv || !g_efx.alAuxiliaryEffectSloti)
        return;

    const ALuint effect = m_effectId;
    const bool eax = g_sounds.isEaxEnabled();
    std::cout << (eax ? "Using EAX Reverb!" : "Using Standard Reverb!") << std::endl;
    // The type comes first: setting it resets the effect's properties to their defaults, and
    // OpenAL accepts only the property names of the current type.
    g_efx.alEffecti(effect, AL_EFFECT_TYPE, eax ? AL_EFFECT_EAXREVERB : AL_EFFECT_REVERB);
    for (const ReverbWrite& write : ReverbWrites) {
        // With standard reverb the vectors fall through to the second test and are skipped there,
        // as their standard name is 0. Echo time is skipped the same way, while density is written
        // under AL_REVERB_DENSITY.
        if (eax && write.vector)
            g_efx.alEffectfv(effect, write.eax, write.value(properties));
        else if (eax || write.standard != 0)
            g_efx.alEffectf(effect, eax ? write.eax : write.standard, *write.value(properties));
    }
    g_efx.alEffecti(effect, eax ? AL_EAXREVERB_DECAY_HFLIMIT : AL_REVERB_DECAY_HFLIMIT, properties.iDecayHFLimit);
    // The slot takes a copy of the properties when the effect is attached.
    g_efx.alAuxiliaryEffectSloti(m_effectSlotId, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(effect));
}

// Uses the same EAX test as loadPreset, so the name fits the type the preset gave the effect. With
// EAX, setReverbGainLF followed by setReverbGain makes both values heard, since the second call
// attaches the effect.
void SoundEffect::setReverbProperty(int eaxProperty, int standardProperty, float value)
{
    if (m_effectId == 0 || !g_efx.alEffectf || !g_efx.alAuxiliaryEffectSloti)
        return;
    const bool eax = g_sounds.isEaxEnabled();
    if (!eax && standardProperty == 0)
        return;
    g_efx.alEffectf(m_effectId, eax ? eaxProperty : standardProperty, value);
    // The EAX-only ones reach the slot at the next attachment.
    if (standardProperty != 0)
        g_efx.alAuxiliaryEffectSloti(m_effectSlotId, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(m_effectId));
}

// The setters pass the value on unclamped. OpenAL keeps the old value when the new one is out of
// range, such as a density outside 0 to 1.
void SoundEffect::setReverbDensity(float v) { setReverbProperty(AL_EAXREVERB_DENSITY, AL_REVERB_DENSITY, v); }
void SoundEffect::setReverbDiffusion(float v) { setReverbProperty(AL_EAXREVERB_DIFFUSION, AL_REVERB_DIFFUSION, v); }
void SoundEffect::setReverbGain(float v) { setReverbProperty(AL_EAXREVERB_GAIN, AL_REVERB_GAIN, v); }
void SoundEffect::setReverbGainHF(float v) { setReverbProperty(AL_EAXREVERB_GAINHF, AL_REVERB_GAINHF, v); }
void SoundEffect::setReverbGainLF(float v) { setReverbProperty(AL_EAXREVERB_GAINLF, 0, v); }
void SoundEffect::setReverbDecayTime(float v) { setReverbProperty(AL_EAXREVERB_DECAY_TIME, AL_REVERB_DECAY_TIME, v); }
void SoundEffect::setReverbDecayHfRatio(float v) { setReverbProperty(AL_EAXREVERB_DECAY_HFRATIO, AL_REVERB_DECAY_HFRATIO, v); }
void SoundEffect::setReverbDecayLfRatio(float v) { setReverbProperty(AL_EAXREVERB_DECAY_LFRATIO, 0, v); }
void SoundEffect::setReverbReflectionsGain(float v) { setReverbProperty(AL_EAXREVERB_REFLECTIONS_GAIN, AL_REVERB_REFLECTIONS_GAIN, v); }
void SoundEffect::setReverbReflectionsDelay(float v) { setReverbProperty(AL_EAXREVERB_REFLECTIONS_DELAY, AL_REVERB_REFLECTIONS_DELAY, v); }
