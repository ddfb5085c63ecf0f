#pragma once

#include <cstdint>
#include <string>

#include "lua/luaobject.h"
#include "sound/declarations.h"
#include "stdext/geometry.h"

// One voice: an OpenAL source with a cached gain, a fade that advances with
// time, an optional reverb send and an optional whole-file buffer. Every
// operation acts in the context the sound manager keeps current.
class SoundSource : public LuaObject
{
public:
    // Of a fixed type: Lua hands any number, which setFading refuses
    // unless it is one of these.
    enum FadeState : int { FadeNone = 0, FadeIn = 1, FadeOut = 2 };

    // Generates its own OpenAL source, reference distance 128.
    SoundSource();
    // Adopts an OpenAL source name (0 for none) as it is.
    explicit SoundSource(uint32_t sourceId);
    ~SoundSource() override;

    virtual void play();
    virtual void stop();
    // True unless OpenAL reports the source stopped.
    virtual bool isBuffering();
    virtual bool isPlaying() { return isBuffering(); }
    virtual void setLooping(bool looping);
    virtual void setRelative(bool relative);
    virtual void setReferenceDistance(float distance);
    virtual void setGain(float gain);
    virtual void setPitch(float pitch);
    virtual void setPosition(const Point& position);
    virtual void setVelocity(const Point& velocity);
    virtual void setRolloff(float rolloff);
    // Starts, replaces or ends a fade of `fadeTime` seconds; another state
    // is refused with a warning and the fade stays as it was.
    virtual void setFading(FadeState state, float fadeTime);
    // Routes the first auxiliary send to the effect; none acts as removeEffect.
    virtual void setEffect(SoundEffectPtr effect);
    virtual void removeEffect();
    // One fade step.
    virtual void update();

    void setBuffer(const SoundBufferPtr& buffer);
    void setName(const std::string& name) { m_name = name; }
    float getReferenceDistance();

    const std::string& getName() const { return m_name; }
    float getGain() const { return m_gain; }
    FadeState getFadeState() const { return m_fadeState; }
    uint32_t getSourceId() const { return m_sourceId; }

protected:
    // The OpenAL stop and buffer release of this class, never an override.
    void stopSource();

    uint32_t m_sourceId{0};

private:
    float m_gain{1.0f};
    FadeState m_fadeState{FadeNone};
    float m_fadeStartTime{0.0f};
    float m_fadeTime{0.0f};
    float m_fadeGain{0.0f};
    uint32_t m_effectId{0};
    std::string m_name;
    SoundBufferPtr m_buffer;
};
