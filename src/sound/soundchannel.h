#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "lua/luaobject.h"
#include "sound/declarations.h"
#include "stdext/geometry.h"

// A numbered lane for music and ambience: one sound at a time at the
// channel's gain times the sound's own, and a playlist that plays round and
// round in shuffled order. The sound manager owns the channels and updates
// them from its poll; all calls come from the logic thread.
class SoundChannel : public LuaObject
{
public:
    struct QueuedSound
    {
        std::string path;
        float fadeTime;
        float gain;
        float pitch;
    };

    explicit SoundChannel(int id) : m_id(id) {}
    // Drops the current sound without stopping it: the manager still holds
    // a started sound until it ends.
    ~SoundChannel() override;

    SoundSourcePtr play(const std::string& fileName, float fadeTime = 0.0f, float gain = 0.0f, float pitch = 0.0f);
    // Clears the queue; the current sound fades out over `fadeTime`
    // seconds, or stops at once for none.
    void stop(float fadeTime = 0.0f);
    // Adds to the playlist and reshuffles all of it; nothing starts now.
    void enqueue(const std::string& fileName, float fadeTime = 0.0f, float gain = 0.0f, float pitch = 0.0f);
    // The sound manager's poll: drops a finished sound, starts the next one.
    void update();

    void enable() { setEnabled(true); }
    void disable() { setEnabled(false); }
    void setEnabled(bool enabled);
    void setGain(float gain);
    void setPitch(float pitch);
    void setPosition(const Point& position);

    float getGain() const { return m_gain; }
    bool isEnabled() const { return m_enabled; }
    int getId() const { return m_id; }
    const SoundSourcePtr& getCurrent() const { return m_current; }
    const std::deque<QueuedSound>& getQueue() const { return m_queue; }

private:
    int m_id;
    bool m_enabled{true};
    float m_gain{1.0f};
    float m_pitch{1.0f};
    Point m_position;
    SoundSourcePtr m_current;
    std::deque<QueuedSound> m_queue;
};
