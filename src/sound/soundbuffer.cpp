/*
 * Fills one OpenAL buffer with a sound file decoded in a single read. The file overload of
 * fillBuffer works out format, size and rate, then passes the samples to the raw overload, which
 * uploads them and checks the result. The buffer id lives exactly as long as the object.
 */
#include "sound/soundbuffer.h"

#include <algorithm>
#include <vector>

#include <AL/al.h>

#include "core/logger.h"
#include "sound/alerror.h"
#include "sound/soundfile.h"

SoundBuffer::SoundBuffer()
{
    ALuint id = 0;
    alGenBuffers(1, &id);
    m_bufferId = id;
}

SoundBuffer::~SoundBuffer()
{
    if (m_bufferId != 0) {
        const ALuint id = m_bufferId;
        alDeleteBuffers(1, &id);
    }
}

bool SoundBuffer::fillBuffer(const SoundFilePtr& soundFile)
{
    const int format = soundFile->getSampleFormat();
    if (format == AL_UNDETERMINED) {
        g_logger.error("unable to determine sample format for '{}'", soundFile->getName());
        return false;
    }

    // The vector starts zeroed, which is silence in signed 16-bit samples. A negative size becomes
    // 0, since the cast would turn it into a huge allocation.
    std::vector<char> samples(static_cast<size_t>(std::max(soundFile->getSize(), 0)));
    // A shorter read is accepted: the rest stays silent.
    if (soundFile->read(samples.data(), static_cast<int>(samples.size())) <= 0) {
        g_logger.error("unable to fill audio buffer data for '{}'", soundFile->getName());
        return false;
    }
    return fillBuffer(format, samples.data(), static_cast<int>(samples.size()), soundFile->getRate());
}

bool SoundBuffer::fillBuffer(int format, const void* data, int size, int rate)
{
    // An error an earlier, unchecked call left pending is not this fill's.
    sound::takeAlError();
    alBufferData(m_bufferId, format, data, size, rate);
    const int error = sound::takeAlError();
    if (error != AL_NO_ERROR) {
        g_logger.error("unable to fill audio buffer data: {}", sound::alErrorText(error));
        return false;
    }
    return true;
}
