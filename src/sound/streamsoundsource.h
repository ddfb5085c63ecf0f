#pragma once

#include <array>
#include <string>

#include "sound/soundsource.h"

// Plays a file without holding it whole in OpenAL: at most four fragments
// of PCM data are queued on the source, and each is refilled as soon as
// OpenAL has played it. It may be played before its file arrives; it then
// starts when the file comes, if it is still meant to play.
class StreamSoundSource : public SoundSource
{
public:
    enum DownMixMode { DownMixNone = 0, DownMixKeepLeft = 1, DownMixKeepRight = 2 };

    static constexpr int FragmentCount = 4;
    // PCM bytes per fragment; a down-mix reads twice as much and halves it.
    static constexpr int FragmentSize = 102400;

    StreamSoundSource();
    ~StreamSoundSource() override;

    void play() override;
    void stop() override;
    bool isPlaying() override { return m_playing; }
    void setLooping(bool looping) override { m_looping = looping; }
    void update() override;

    void setSoundFile(const SoundFilePtr& soundFile);
    // Loads a file on the calling thread.
    void setFile(const std::string& fileName);
    void setDownMixMode(DownMixMode mode) { m_downMixMode = mode; }

    // Decodes one fragment into the OpenAL buffer and queues it; whether
    // the stream can go on.
    bool fillBufferAndQueue(uint32_t buffer);
    void queueBuffers();
    void unqueueBuffers();

    const SoundFilePtr& getSoundFile() const { return m_soundFile; }
    bool isWaitingFile() const { return m_waitingFile; }

    // Keeps one channel of 16-bit stereo samples in place: `bytes` of
    // stereo become the returned count of mono bytes.
    static int downMix(char* samples, int bytes, DownMixMode mode);

private:
    SoundFilePtr m_soundFile;
    std::array<SoundBufferPtr, FragmentCount> m_buffers;
    DownMixMode m_downMixMode{DownMixNone};
    bool m_looping{false};
    bool m_playing{false};
    bool m_eof{false};
    bool m_waitingFile{false};
};
