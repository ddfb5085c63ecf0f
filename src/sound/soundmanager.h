#pragma once

// The sound device and everything played on it. Without a device the
// program runs on silently.
class SoundManager
{
public:
    ~SoundManager();

    void init();
    void terminate();
    // Logic thread, once per turn.
    void poll() {}

    bool isAudioEnabled() const { return m_context != nullptr; }

private:
    void* m_device{nullptr};
    void* m_context{nullptr};
};

extern SoundManager g_sounds;
