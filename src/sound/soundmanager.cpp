#include "sound/soundmanager.h"

#include <memory>

#include <AL/al.h>
#include <AL/alc.h>

#include "core/logger.h"
#include "sound/soundeffect.h"

SoundManager g_sounds;

namespace {

ALCdevice* device(void* handle) { return static_cast<ALCdevice*>(handle); }
ALCcontext* context(void* handle) { return static_cast<ALCcontext*>(handle); }

const char* deviceError(ALCdevice* dev)
{
    const char* text = alcGetString(dev, alcGetError(dev));
    return text ? text : "";
}

}

SoundManager::~SoundManager()
{
    terminate();
}

void SoundManager::init()
{
    ALCdevice* dev = alcOpenDevice(nullptr);
    if (!dev) {
        g_logger.error("unable to open audio device");
        return;
    }
    m_device = dev;

    ALCcontext* ctx = alcCreateContext(dev, nullptr);
    if (!ctx) {
        g_logger.error("unable to create audio context: {}", deviceError(dev));
        return;
    }
    m_context = ctx;

    if (alcMakeContextCurrent(ctx) != ALC_TRUE)
        g_logger.error("unable to make context current: {}", deviceError(dev));
}

void SoundManager::terminate()
{
    if (m_context) {
        alcMakeContextCurrent(context(m_context));
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context(m_context));
        m_context = nullptr;
    }
    if (m_device) {
        alcCloseDevice(device(m_device));
        m_device = nullptr;
    }
}

void SoundManager::ensureContext()
{
    if (m_context)
        alcMakeContextCurrent(context(m_context));
}

bool SoundManager::isEaxEnabled()
{
    return alGetEnumValue("AL_EFFECT_EAXREVERB") != 0;
}

SoundEffectPtr SoundManager::createSoundEffect()
{
    return std::make_shared<SoundEffect>(m_device);
}
