#pragma once

#include <vector>

#include "sound/soundsource.h"

// Stands for several sources and has no OpenAL source of its own: each
// operation goes to every member, in order. Only the rolloff is not passed on.
class CombinedSoundSource : public SoundSource
{
public:
    CombinedSoundSource();

    void addSound(const SoundSourcePtr& source) { m_sources.push_back(source); }
    const std::vector<SoundSourcePtr>& getSources() const { return m_sources; }

    void play() override;
    void stop() override;
    // True as soon as one member is.
    bool isBuffering() override;
    bool isPlaying() override;
    void setLooping(bool looping) override;
    void setRelative(bool relative) override;
    void setReferenceDistance(float distance) override;
    void setGain(float gain) override;
    void setPitch(float pitch) override;
    void setPosition(const Point& position) override;
    void setVelocity(const Point& velocity) override;
    void setFading(FadeState state, float fadeTime) override;
    void setEffect(SoundEffectPtr effect) override;
    void removeEffect() override;
    void update() override;

private:
    template<typename F>
    void forEach(F&& call)
    {
        for (const SoundSourcePtr& source : m_sources)
            call(*source);
    }

    std::vector<SoundSourcePtr> m_sources;
};
