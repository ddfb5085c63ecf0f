#pragma once

#include <cstdint>
#include <string>

#include "lua/luaobject.h"

struct ReverbProperties;

// A reverb that sources can be routed through: one EFX effect on one
// auxiliary effect slot, configured from the named presets. Without EFX
// support the effect has no ids and every operation does nothing.
class SoundEffect : public LuaObject
{
public:
    // `device` is the OpenAL device (ALCdevice), or none.
    explicit SoundEffect(void* device);
    ~SoundEffect() override;

    // Looks the EFX entry points up by name.
    void init(void* device);

    void setPreset(const std::string& presetName);
    void loadPreset(const ReverbProperties& properties);

    void setReverbDensity(float density);
    void setReverbDiffusion(float diffusion);
    void setReverbGain(float gain);
    void setReverbGainHF(float gainHF);
    void setReverbGainLF(float gainLF);
    void setReverbDecayTime(float decayTime);
    void setReverbDecayHfRatio(float decayHfRatio);
    void setReverbDecayLfRatio(float decayLfRatio);
    void setReverbReflectionsGain(float reflectionsGain);
    void setReverbReflectionsDelay(float reflectionsDelay);

    uint32_t getEffectId() const { return m_effectId; }
    uint32_t getEffectSlotId() const { return m_effectSlotId; }

private:
    // Writes one property of the reverb type in use; the EAX-only ones
    // are skipped with standard reverb (standardProperty 0).
    void setReverbProperty(int eaxProperty, int standardProperty, float value);

    void* m_device{nullptr};
    uint32_t m_effectSlotId{0};
    uint32_t m_effectId{0};
};
