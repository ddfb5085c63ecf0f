#pragma once

#include "sound/declarations.h"

// The sound device and everything played on it. Without a device the
// program runs on silently.
class SoundManager
{
public:
    ~SoundManager();

    void init();
    void terminate();
    // Logic thread, once per turn.
    void poll() {}

    bool isAudioEnabled() const { return m_context != nullptr; }

    // OpenAL's current context is process-wide: made current again before
    // the manager's own work.
    void ensureContext();
    // Whether OpenAL knows the EAX reverb effect type.
    bool isEaxEnabled();
    // A reverb effect on the manager's device.
    SoundEffectPtr createSoundEffect();
    // The OpenAL device (ALCdevice), none when it could not be opened.
    void* getDevice() const { return m_device; }

private:
    void* m_device{nullptr};
    void* m_context{nullptr};
};

extern SoundManager g_sounds;
