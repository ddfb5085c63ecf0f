#include "sound/streamsoundsource.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include <AL/al.h>

#include "core/logger.h"
#include "resources/resourcemanager.h"
#include "sound/alerror.h"
#include "sound/soundbuffer.h"
#include "sound/soundfile.h"

namespace {

constexpr int ScratchSize = 2 * StreamSoundSource::FragmentSize;

// One scratch area for all streams: refills run on the logic thread only,
// so a refill allocates nothing.
char* scratchArea()
{
    static const std::unique_ptr<char[]> scratch(new char[ScratchSize]());
    return scratch.get();
}

} // namespace

StreamSoundSource::StreamSoundSource()
{
    for (SoundBufferPtr& buffer : m_buffers)
        buffer = std::make_shared<SoundBuffer>();
}

StreamSoundSource::~StreamSoundSource()
{
    StreamSoundSource::stop();
}

void StreamSoundSource::setSoundFile(const SoundFilePtr& soundFile)
{
    m_soundFile = soundFile;
    if (m_waitingFile) {
        m_waitingFile = false;
        // A stream stopped while it waited (by its channel, a stop of all
        // sounds or audio turned off) stays stopped.
        if (m_playing)
            play();
    }
}

void StreamSoundSource::setFile(const std::string& fileName)
{
    const std::string path = g_resources.resolvePath(ResourceManager::guessFilePath(fileName, "ogg"));
    SoundFilePtr soundFile = SoundFile::loadSoundFile(path);
    if (!soundFile) {
        g_logger.error("unable to load sound file '{}'", path);
        return;
    }
    setSoundFile(soundFile);
}

void StreamSoundSource::play()
{
    m_playing = true;
    if (!m_soundFile) {
        m_waitingFile = true;
        return;
    }
    if (m_eof) {
        m_soundFile->reset();
        m_eof = false;
    }
    queueBuffers();
    SoundSource::play();
}

void StreamSoundSource::stop()
{
    m_playing = false;
    if (m_waitingFile)
        return;
    SoundSource::stop();
    unqueueBuffers();
}

void StreamSoundSource::queueBuffers()
{
    ALint queued = 0;
    alGetSourcei(m_sourceId, AL_BUFFERS_QUEUED, &queued);
    for (int i = 0; i < FragmentCount - queued; ++i) {
        if (!fillBufferAndQueue(m_buffers[i]->getBufferId()))
            break;
    }
}

void StreamSoundSource::unqueueBuffers()
{
    // A source that is not playing lets go of its whole queue at once,
    // fragments it never played included: those cannot be taken off one
    // by one, and left queued they could not be deleted with the stream.
    ALint state = AL_PLAYING;
    alGetSourcei(m_sourceId, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING && state != AL_PAUSED) {
        alSourcei(m_sourceId, AL_BUFFER, 0);
        return;
    }

    ALint queued = 0;
    alGetSourcei(m_sourceId, AL_BUFFERS_QUEUED, &queued);
    for (int i = 0; i < queued; ++i) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(m_sourceId, 1, &buffer);
    }
}

bool StreamSoundSource::fillBufferAndQueue(uint32_t buffer)
{
    if (m_waitingFile || !m_soundFile)
        return false;

    int format = m_soundFile->getSampleFormat();
    const int readSize = m_downMixMode != DownMixNone ? ScratchSize : FragmentSize;
    char* scratch = scratchArea();

    int bytes = 0;
    bool rewound = false;
    while (bytes < readSize) {
        // A reader's fault counts as the end; it never moves past the area.
        const int got = std::clamp(m_soundFile->read(scratch + bytes, readSize - bytes), 0, readSize - bytes);
        bytes += got;
        if (bytes >= readSize)
            break;
        // A looping file that gives nothing right after a rewind is empty
        // or broken: it ends instead of being read without end.
        if (!m_looping || (got == 0 && rewound)) {
            m_eof = true;
            break;
        }
        m_soundFile->reset();
        rewound = true;
    }

    if (bytes > 0) {
        if (m_downMixMode != DownMixNone && format == AL_FORMAT_STEREO16) {
            bytes = downMix(scratch, bytes, m_downMixMode);
            format = AL_FORMAT_MONO16;
        }

        alBufferData(buffer, format, scratch, bytes, m_soundFile->getRate());
        int error = sound::takeAlError();
        if (error != AL_NO_ERROR)
            g_logger.error("unable to refill audio buffer for '{}': {}", m_soundFile->getName(), sound::alErrorText(error));

        const ALuint id = buffer;
        alSourceQueueBuffers(m_sourceId, 1, &id);
        error = sound::takeAlError();
        if (error != AL_NO_ERROR)
            g_logger.error("unable to queue audio buffer for '{}': {}", m_soundFile->getName(), sound::alErrorText(error));
    }

    return bytes >= FragmentSize && !m_eof;
}

int StreamSoundSource::downMix(char* samples, int bytes, DownMixMode mode)
{
    const int keep = mode == DownMixKeepLeft ? 0 : 1;
    const int frames = bytes / 4;
    for (int i = 0; i < frames; ++i)
        std::memmove(samples + 2 * i, samples + 4 * i + 2 * keep, 2);
    return frames * 2;
}

void StreamSoundSource::update()
{
    if (m_waitingFile)
        return;

    SoundSource::update();

    ALint processed = 0;
    alGetSourcei(m_sourceId, AL_BUFFERS_PROCESSED, &processed);
    for (int i = 0; i < processed; ++i) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(m_sourceId, 1, &buffer);
        if (!fillBufferAndQueue(buffer))
            break;
    }

    if (isBuffering() || !m_playing)
        return;

    // A looping stream ends only when its file has nothing to give.
    if (m_eof) {
        stop();
        return;
    }

    // The source ran dry with data left: before this update came (a late
    // poll, whose refill above put its played fragments back), or with
    // nothing played to refill. Either way it plays on; left stopped, it
    // would count as played again at every poll and the rest of the file
    // would be decoded unheard.
    if (processed == 0)
        g_logger.traceError("audio buffer underrun");
    play();
}
