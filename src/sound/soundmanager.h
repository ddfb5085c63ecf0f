#pragma once

#include <cstdint>
#include <future>
#include <string>
#include <unordered_map>
#include <vector>

#include "sound/declarations.h"
#include "sound/soundcatalogue.h"
#include "stdext/geometry.h"

// The sound device and everything played on it: sources started by play,
// small files preloaded whole, other files opened on the worker pool and
// streamed, the numbered channels and the sound catalogue. Start-up and
// shutdown run on the main thread while the logic thread is not running;
// every other call comes from the logic thread. Without a device the
// program runs on silently.
class SoundManager
{
public:
    // Files that decode to at most this many bytes are kept whole by preload.
    static constexpr int MaxPreloadSize = 100000;
    // The full poll runs at most once per this many milliseconds.
    static constexpr int64_t PollInterval = 100;
    // A Lua garbage collection after this many more finished sources.
    static constexpr int FinishedSourcesPerCollection = 25;

    ~SoundManager();

    void init();
    // Waits for the files still being opened, drops every sound, channel
    // and buffer, turns audio off and closes the device.
    void terminate();
    // Logic thread, once per turn; its work at most once per PollInterval.
    void poll();

    // Decodes a small file whole into a cached buffer. Errors opening the
    // file reach the caller.
    void preload(const std::string& fileName);
    // None while audio is off or when no source can be made. A gain or
    // pitch of exactly 0 is 1.0; a fade time above 0 fades the sound in.
    SoundSourcePtr play(const std::string& fileName, float fadeTime = 0.0f, float gain = 0.0f, float pitch = 0.0f);
    // Created on first use and kept until shutdown.
    SoundChannelPtr getChannel(int channelId);
    void stopAll();

    void enableAudio() { setAudioEnabled(true); }
    void disableAudio() { setAudioEnabled(false); }
    // Turning audio off stops every sound started by play; channels keep
    // their queues and start again once it is back on.
    void setAudioEnabled(bool enabled);
    // A device, a context and the switch on.
    bool isAudioEnabled() const { return m_device && m_context && m_audioEnabled; }
    // The listener's position.
    void setPosition(const Point& position);

    // OpenAL's current context is process-wide: made current again before
    // the manager's own work.
    void ensureContext();
    // Whether OpenAL knows the EAX reverb effect type.
    bool isEaxEnabled();
    // A reverb effect on the manager's device.
    SoundEffectPtr createSoundEffect();
    // The OpenAL device (ALCdevice), none when it could not be opened.
    void* getDevice() const { return m_device; }

    // The sound catalogue of a client's assets directory (ending in "/").
    bool loadClientFiles(const std::string& directory) { return m_catalogue.loadClientFiles(directory); }
    // The catalogue's file name of a sound id, "" for none.
    std::string getAudioFileNameById(int id) const { return m_catalogue.getAudioFileNameById(id); }

    // The name with ".ogg" unless it ends so, resolved against the running
    // script's directory: the key of the buffer cache and a source's name.
    static std::string resolveSoundPath(const std::string& name);

    // The sounds started by play, in starting order, until a poll finds
    // them stopped.
    const std::vector<SoundSourcePtr>& getSources() const { return m_sources; }
    size_t getPendingStreamCount() const { return m_pendingStreams.size(); }
    bool isPreloaded(const std::string& path) const { return m_buffers.contains(path); }

private:
    SoundSourcePtr createSoundSource(const std::string& path);
    void takeArrivedFiles();
    void updateSources();

    void* m_device{nullptr};
    void* m_context{nullptr};
    bool m_audioEnabled{true};
    std::unordered_map<std::string, SoundBufferPtr> m_buffers;
    std::unordered_map<StreamSoundSourcePtr, std::future<SoundFilePtr>> m_pendingStreams;
    std::vector<SoundSourcePtr> m_sources;
    std::unordered_map<int, SoundChannelPtr> m_channels;
    SoundCatalogue m_catalogue;
    uint8_t m_finishedSources{0};
    int64_t m_lastPoll{0};
};

extern SoundManager& g_sounds;
