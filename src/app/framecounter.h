#pragma once

#include <atomic>
#include <cstdint>

// Paces one thread's frames and measures its rate. Updated by its own
// thread; the limits may be set from any thread.
class FrameCounter
{
public:
    explicit FrameCounter(uint16_t targetFps = 0);

    // Ends a frame, sleeping until its deadline to keep the limit; true when
    // this frame closed a second (getFps then holds its count).
    bool update();

    uint16_t getFps() const { return m_fps.load(std::memory_order_relaxed); }
    uint16_t getMaxFps() const { return m_maxFps.load(std::memory_order_relaxed); }
    uint16_t getTargetFps() const { return m_targetFps.load(std::memory_order_relaxed); }
    void setMaxFps(uint16_t fps) { m_maxFps.store(fps, std::memory_order_relaxed); }
    void setTargetFps(uint16_t fps) { m_targetFps.store(fps, std::memory_order_relaxed); }
    void resetTargetFps() { setTargetFps(0); }
    void resetLastFrame();

private:
    std::atomic<uint16_t> m_maxFps{0};
    std::atomic<uint16_t> m_targetFps{0};
    std::atomic<uint16_t> m_fps{0};
    uint16_t m_frames{0};
    uint32_t m_lastSecond;
    // End of the previous frame in real microseconds: its deadline while a
    // limit holds.
    int64_t m_lastFrame;
    // When the previous frame's sleep actually ended.
    int64_t m_lastWake;
};
