/*
 * Drives one OpenAL source by its id. Most setters pass their value straight on; the gain is also
 * cached, because fades are computed from it. setFading records a fade's state, start, length and
 * full gain, and each later update turns the elapsed time into a gain, so a fade moves only as
 * often as update is called. Stopping also gives up a buffer attached by setBuffer, which must
 * then be set again before the next play.
 */
#include "sound/soundsource.h"

#include <algorithm>

#include <AL/al.h>
#include <AL/efx.h>

#include "core/logger.h"
#include "sound/alerror.h"
#include "sound/fadeclock.h"
#include "sound/soundbuffer.h"
#include "sound/soundeffect.h"

SoundSource::SoundSource()
{
    // Stays 0 when OpenAL can make no source; isBuffering and the destructor take 0 as none.
    ALuint id = 0;
    alGenSources(1, &id);
    m_sourceId = id;
    setReferenceDistance(128.0f);
}

// The adopted source is owned from here on: the destructor deletes it.
SoundSource::SoundSource(uint32_t sourceId) : m_sourceId(sourceId) {}

SoundSource::~SoundSource()
{
    // Neither this qualified call nor stopSource dispatches virtually: a derived part is already
    // destroyed here.
    if (m_effectId != 0)
        SoundSource::removeEffect();
    if (m_sourceId != 0) {
        stopSource();
        const ALuint id = m_sourceId;
        alDeleteSources(1, &id);
    }
}

void SoundSource::play()
{
    alSourcePlay(m_sourceId);
}

void SoundSource::stop()
{
    stopSource();
}

void SoundSource::stopSource()
{
    alSourceStop(m_sourceId);
    // OpenAL refuses to change the buffer of a playing source or to delete a buffer still
    // attached, hence the order stop, detach, release. Without m_buffer a queue is left alone;
    // StreamSoundSource clears its own.
    if (m_buffer) {
        alSourcei(m_sourceId, AL_BUFFER, 0);
        m_buffer.reset();
    }
}

bool SoundSource::isBuffering()
{
    // A source that was never made has nothing to play: reporting it as
    // playing would keep it in every list that waits for its end.
    if (m_sourceId == 0)
        return false;
    // A failed query leaves this value, so the source counts as playing. So does one that is
    // paused or was never started.
    ALint state = AL_PLAYING;
    alGetSourcei(m_sourceId, AL_SOURCE_STATE, &state);
    return state != AL_STOPPED;
}

void SoundSource::setLooping(bool looping)
{
    alSourcei(m_sourceId, AL_LOOPING, looping ? 1 : 0);
}

void SoundSource::setRelative(bool relative)
{
    alSourcei(m_sourceId, AL_SOURCE_RELATIVE, relative ? 1 : 0);
}

void SoundSource::setReferenceDistance(float distance)
{
    alSourcef(m_sourceId, AL_REFERENCE_DISTANCE, distance);
}

float SoundSource::getReferenceDistance()
{
    ALfloat distance = 0.0f;
    alGetSourcef(m_sourceId, AL_REFERENCE_DISTANCE, &distance);
    return distance;
}

void SoundSource::setGain(float gain)
{
    alSourcef(m_sourceId, AL_GAIN, gain);
    m_gain = gain;
}

void SoundSource::setPitch(float pitch)
{
    alSourcef(m_sourceId, AL_PITCH, pitch);
}

void SoundSource::setPosition(const Point& position)
{
    alSource3f(m_sourceId, AL_POSITION, static_cast<float>(position.x), static_cast<float>(position.y), 0.0f);
}

void SoundSource::setVelocity(const Point& velocity)
{
    alSource3f(m_sourceId, AL_VELOCITY, static_cast<float>(velocity.x), static_cast<float>(velocity.y), 0.0f);
}

void SoundSource::setRolloff(float rolloff)
{
    alSourcef(m_sourceId, AL_ROLLOFF_FACTOR, rolloff);
}

void SoundSource::setBuffer(const SoundBufferPtr& buffer)
{
    // Attached before m_buffer changes, so the old buffer is released only once the source has let
    // go of it.
    alSourcei(m_sourceId, AL_BUFFER, buffer ? static_cast<ALint>(buffer->getBufferId()) : 0);
    m_buffer = buffer;
}

void SoundSource::setFading(FadeState state, float fadeTime)
{
    if (state != FadeNone && state != FadeIn && state != FadeOut) {
        g_logger.warning("Sound source '{}': fade state {} is none of 0 (none), 1 (in) and 2 (out); the fade is "
                         "left as it was",
                         m_name, static_cast<int>(state));
        return;
    }
    const float now = sound::fadeClockSeconds();
    if (m_fadeState != FadeNone) {
        // The new fade continues from the gain the running one reached. A
        // fade of no length, or one past its end that no step has ended
        // yet, counts as complete: no NaN and no gain beyond the fade's.
        const float progress = m_fadeTime > 0.0f ? std::clamp((now - m_fadeStartTime) / m_fadeTime, 0.0f, 1.0f) : 1.0f;
        if (m_fadeState == FadeIn)
            m_fadeStartTime = now - (1.0f - progress) * fadeTime;
        else
            m_fadeStartTime = now - progress * fadeTime;
    } else {
        m_fadeStartTime = now;
    }

    m_fadeGain = m_gain;
    m_fadeTime = fadeTime;
    m_fadeState = state;

    // Silent at once, not only from the next update. This also zeroes m_gain, so m_fadeGain has to
    // be taken first.
    if (state == FadeIn)
        setGain(0.0f);
}

void SoundSource::update()
{
    const float now = sound::fadeClockSeconds();
    if (m_fadeState == FadeIn) {
        const float elapsed = now - m_fadeStartTime;
        // Also catches a fade time of 0, which would otherwise divide by zero below.
        if (elapsed >= m_fadeTime) {
            setGain(m_fadeGain);
            m_fadeState = FadeNone;
        } else {
            // Half a second into a 2 second fade to 0.8 this gives 0.5 / 2 * 0.8 = 0.2; the
            // fade-out below gives 1.5 / 2 * 0.8 = 0.6.
            setGain(elapsed / m_fadeTime * m_fadeGain);
        }
    } else if (m_fadeState == FadeOut) {
        const float elapsed = now - m_fadeStartTime;
        if (elapsed < m_fadeTime) {
            setGain((m_fadeTime - elapsed) / m_fadeTime * m_fadeGain);
        } else {
            // The gain from before the fade comes back for the next play.
            setGain(m_fadeGain);
            // Virtual: a stream also clears its playing flag and its queue here.
            stop();
            m_fadeState = FadeNone;
        }
    }
}

void SoundSource::setEffect(SoundEffectPtr effect)
{
    if (!effect) {
        removeEffect();
        return;
    }
    // Only the id is kept, as the mark that removeEffect has something to detach; the source does
    // not itself hold on to the effect.
    m_effectId = effect->getEffectId();
    alSource3i(m_sourceId, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(effect->getEffectSlotId()), 0, AL_FILTER_NULL);
    const int error = sound::takeAlError();
    if (error != AL_NO_ERROR)
        g_logger.error("Failed to set effect on source: {}", sound::alErrorText(error));
}

void SoundSource::removeEffect()
{
    if (m_effectId == 0)
        return;
    m_effectId = 0;
    alSource3i(m_sourceId, AL_AUXILIARY_SEND_FILTER, AL_EFFECTSLOT_NULL, 0, AL_FILTER_NULL);
    const int error = sound::takeAlError();
    if (error != AL_NO_ERROR)
        g_logger.error("Failed to remove effect on source: {}", sound::alErrorText(error));
}
