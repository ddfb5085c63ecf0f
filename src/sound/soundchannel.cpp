#include "sound/soundchannel.h"

#include <algorithm>
#include <random>

#include "sound/soundmanager.h"
#include "sound/soundsource.h"

SoundChannel::~SoundChannel() = default;

SoundSourcePtr SoundChannel::play(const std::string& fileName, float fadeTime, float gain, float pitch)
{
    if (!g_sounds.isAudioEnabled() || !m_enabled)
        return nullptr;

    if (m_current)
        m_current->stop();
    m_current = g_sounds.play(fileName, fadeTime, gain * m_gain, pitch);
    return m_current;
}

void SoundChannel::stop(float fadeTime)
{
    m_queue.clear();
    if (!m_current)
        return;

    if (fadeTime > 0.0f) {
        // It stays current until an update finds it stopped.
        m_current->setFading(SoundSource::FadeOut, fadeTime);
    } else {
        m_current->stop();
        m_current = nullptr;
    }
}

void SoundChannel::enqueue(const std::string& fileName, float fadeTime, float gain, float pitch)
{
    if (gain == 0.0f)
        gain = 1.0f;
    // Resolved now: a relative name belongs to the script that calls.
    m_queue.push_back({g_sounds.resolveSoundPath(fileName), fadeTime, gain, pitch});

    std::mt19937 generator(std::random_device{}());
    std::shuffle(m_queue.begin(), m_queue.end(), generator);
}

void SoundChannel::update()
{
    if (m_current && !m_current->isPlaying())
        m_current = nullptr;

    if (m_current || m_queue.empty() || !g_sounds.isAudioEnabled() || !m_enabled)
        return;

    // The queue is a ring: the entry goes to the back as it starts.
    const QueuedSound next = m_queue.front();
    m_queue.pop_front();
    m_queue.push_back(next);
    play(next.path, next.fadeTime, next.gain, next.pitch);
}

void SoundChannel::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;

    m_enabled = enabled;
    if (enabled) {
        update();
    } else if (m_current) {
        m_current->stop();
        m_current = nullptr;
    }
}

void SoundChannel::setGain(float gain)
{
    // The sound's own gain is not applied again: the current one plays at
    // the channel's gain alone until the next starts.
    if (m_current)
        m_current->setGain(gain);
    m_gain = gain;
}

void SoundChannel::setPitch(float pitch)
{
    if (m_current)
        m_current->setPitch(pitch);
    m_pitch = pitch;
}

void SoundChannel::setPosition(const Point& position)
{
    if (m_current)
        m_current->setPosition(position);
    m_position = position;
}
