/*
 * Owns the OpenAL device and context and drives every playing sound from a periodic poll. play
 * builds a source from a preloaded buffer, or a stream whose file a worker opens, and puts it in
 * m_sources. Later polls hand arrived files to their streams, drop sources that have ended and let
 * the channels start their next sound. init has to run before anything can be heard, and terminate
 * undoes it.
 */
#include "sound/soundmanager.h"

#include <cstdio>
#include <exception>
#include <memory>

#include <AL/al.h>
#include <AL/alc.h>

#include "core/global.h"
#include "core/logger.h"
#include "core/stats.h"
#include "core/workerpool.h"
#include "lua/luainterface.h"
#include "resources/resourcemanager.h"
#include "sound/audiolibrarylogs.h"
#include "sound/fadeclock.h"
#include "sound/soundbuffer.h"
#include "sound/soundchannel.h"
#include "sound/soundeffect.h"
#include "sound/soundfile.h"
#include "sound/soundsource.h"
#include "sound/streamsoundsource.h"

namespace
{
    Global<SoundManager> s_sounds;
}

constinit SoundManager& g_sounds = s_sounds.object;

namespace {

constexpr int StatPoll = 1;

ALCdevice* device(void* handle) { return static_cast<ALCdevice*>(handle); }
ALCcontext* context(void* handle) { return static_cast<ALCcontext*>(handle); }

// Reading the error also clears it, so this is called once per failure. A null text becomes "",
// which the logger can format.
const char* deviceError(ALCdevice* dev)
{
    const char* text = alcGetString(dev, alcGetError(dev));
    return text ? text : "";
}

}

// After an earlier terminate this finds empty containers and null handles, so it does no harm to
// run it twice.
SoundManager::~SoundManager()
{
    terminate();
}

void SoundManager::init()
{
    quietAudioLibraryLogs();
    ALCdevice* dev = alcOpenDevice(nullptr);
    if (!dev) {
        g_logger.error("unable to open audio device");
        // In place of the libraries' own lines on standard error.
        std::fputs("no audio device: sound is off\n", stderr);
        std::fflush(stderr);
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

// Order matters: sources and buffers delete their OpenAL ids when destroyed, so they go while the
// context is current. The context is then released and destroyed, and the device is closed last
// because OpenAL does not close one that still has a context.
void SoundManager::terminate()
{
    ensureContext();
    // No worker may still be opening a file once the rest is torn down.
    for (auto& [stream, file] : m_pendingStreams)
        file.wait();
    m_pendingStreams.clear();
    m_sources.clear();
    m_buffers.clear();
    m_channels.clear();
    m_audioEnabled = false;

    if (m_context) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context(m_context));
        m_context = nullptr;
    }
    if (m_device) {
        alcCloseDevice(device(m_device));
        m_device = nullptr;
    }
}

void SoundManager::poll()
{
    AutoStat stat(StatPoll, "PollSounds");

    // Calls that come sooner than PollInterval after the last accepted one do nothing.
    const int64_t now = sound::pollClockMillis();
    if (now - m_lastPoll < PollInterval)
        return;
    m_lastPoll = now;

    ensureContext();
    // Files come first, so a stream is updated in the same poll that brings its file. Channels
    // come last: they then see sounds that have just ended, and the sources they start are added
    // to m_sources after the walk over it.
    takeArrivedFiles();
    updateSources();
    for (auto& [id, channel] : m_channels)
        channel->update();

    if (m_context)
        alcProcessContext(context(m_context));

    if (m_finishedSources > FinishedSourcesPerCollection) {
        m_finishedSources = 0;
        g_lua.collectGarbage();
    }
}

void SoundManager::takeArrivedFiles()
{
    for (auto it = m_pendingStreams.begin(); it != m_pendingStreams.end();) {
        std::future<SoundFilePtr>& file = it->second;
        // A wait of zero only asks whether the worker is done, so the poll never blocks on a slow
        // file.
        if (file.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            ++it;
            continue;
        }
        // Refers to the key inside the map entry, so the entry is erased only after its last use.
        const StreamSoundSourcePtr& stream = it->first;
        // A null file means that loading failed. The stream is stopped so that updateSources can
        // drop it.
        if (SoundFilePtr soundFile = file.get())
            stream->setSoundFile(soundFile);
        else
            stream->stop();
        it = m_pendingStreams.erase(it);
    }
}

void SoundManager::updateSources()
{
    for (auto it = m_sources.begin(); it != m_sources.end();) {
        const SoundSourcePtr& source = *it;
        source->update();
        if (source->isPlaying()) {
            ++it;
            continue;
        }
        // Gives up only the manager's reference; a channel or another holder can still keep the
        // source.
        it = m_sources.erase(it);
        ++m_finishedSources;
    }
}

// Decodes on the calling thread, and an exception from loadSoundFile reaches the caller, unlike in
// play. The resolved path is the key because createSoundSource looks buffers up by it.
void SoundManager::preload(const std::string& fileName)
{
    const std::string path = resolveSoundPath(fileName);
    if (m_buffers.contains(path))
        return;

    ensureContext();
    const SoundFilePtr soundFile = SoundFile::loadSoundFile(path);
    // A larger file is streamed by play instead.
    if (!soundFile || soundFile->getSize() > MaxPreloadSize)
        return;

    auto buffer = std::make_shared<SoundBuffer>();
    if (buffer->fillBuffer(soundFile))
        m_buffers[path] = buffer;
}

SoundSourcePtr SoundManager::play(const std::string& fileName, float fadeTime, float gain, float pitch)
{
    if (!isAudioEnabled())
        return nullptr;

    ensureContext();
    // Zero stands for the default, so a gain of 0 plays at full volume and cannot be used to mute.
    if (gain == 0.0f)
        gain = 1.0f;
    if (pitch == 0.0f)
        pitch = 1.0f;

    const std::string path = resolveSoundPath(fileName);
    const SoundSourcePtr source = createSoundSource(path);
    if (!source) {
        g_logger.error("unable to play '{}'", path);
        return nullptr;
    }

    source->setName(path);
    source->setRelative(true);
    source->setGain(gain);
    source->setPitch(pitch);
    if (fadeTime > 0.0f)
        source->setFading(SoundSource::FadeIn, fadeTime);
    // A stream usually has no file at this point; takeArrivedFiles supplies it at a later poll.
    source->play();
    // Keeps the sound alive even when the caller ignores the returned pointer.
    m_sources.push_back(source);
    return source;
}

// A preloaded buffer is shared, so the same sound can play several times at once without being
// decoded again.
SoundSourcePtr SoundManager::createSoundSource(const std::string& path)
{
    try {
        if (const auto it = m_buffers.find(path); it != m_buffers.end()) {
            auto source = std::make_shared<SoundSource>();
            source->setBuffer(it->second);
            return source;
        }

        // Opened and prepared on a worker; the stream plays once it comes.
        auto stream = std::make_shared<StreamSoundSource>();
        // The path is captured by value because the job outlives this call. Exceptions are caught
        // inside the job, so a failed load arrives as a null file and does not throw out of the
        // poll.
        m_pendingStreams[stream] = g_workerPool.submit([path]() -> SoundFilePtr {
            try {
                return SoundFile::loadSoundFile(path);
            } catch (const std::exception& e) {
                g_logger.error(std::string_view(e.what()));
                return nullptr;
            }
        });
        return stream;
    } catch (const std::exception& e) {
        g_logger.error("failed to load sound source: '{}'", e.what());
        return nullptr;
    }
}

SoundChannelPtr SoundManager::getChannel(int channelId)
{
    ensureContext();
    // The lookup inserts an empty entry for a new id, filled just below. Channels then stay until
    // terminate.
    SoundChannelPtr& channel = m_channels[channelId];
    if (!channel)
        channel = std::make_shared<SoundChannel>(channelId);
    return channel;
}

void SoundManager::stopAll()
{
    ensureContext();
    // They leave the list at a later poll, once they report not playing.
    for (const SoundSourcePtr& source : m_sources)
        source->stop();
    // Stopping the channels also clears their queues; otherwise the next poll would start another
    // sound.
    for (auto& [id, channel] : m_channels)
        channel->stop(0.0f);
}

// Disabling leaves the channels' queues alone, so they go on with their next entry at a poll after
// sound is enabled again.
void SoundManager::setAudioEnabled(bool enabled)
{
    if (enabled == m_audioEnabled)
        return;

    m_audioEnabled = enabled;
    if (!enabled) {
        ensureContext();
        for (const SoundSourcePtr& source : m_sources)
            source->stop();
    }
}

void SoundManager::setPosition(const Point& position)
{
    alListener3f(AL_POSITION, static_cast<float>(position.x), static_cast<float>(position.y), 0.0f);
}

// OpenAL calls act on the current context, so this goes before work that needs it. Without a
// context it does nothing.
void SoundManager::ensureContext()
{
    if (m_context)
        alcMakeContextCurrent(context(m_context));
}

bool SoundManager::isEaxEnabled()
{
    // The lookup gives 0 for a name the OpenAL library does not know.
    return alGetEnumValue("AL_EFFECT_EAXREVERB") != 0;
}

SoundEffectPtr SoundManager::createSoundEffect()
{
    return std::make_shared<SoundEffect>(m_device);
}

// Shared by preload, play and the channels' enqueue, so that one name leads to the same cache key.
std::string SoundManager::resolveSoundPath(const std::string& name)
{
    return g_resources.resolvePath(ResourceManager::guessFilePath(name, "ogg"));
}
