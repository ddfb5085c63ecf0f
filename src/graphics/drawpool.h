#pragma once

#include <atomic>
#include <mutex>

#include "graphics/declarations.h"
#include "stdext/geometry.h"

// One pool of a frame. A recording thread fills it and marks it changed;
// the main thread takes the recording over under the pool's lock and clears
// the mark, so a recording is never overwritten before it was shown.
class DrawPool
{
public:
    explicit DrawPool(DrawPoolType type) : m_type(type) {}

    DrawPoolType getType() const { return m_type; }

    bool isEnabled() const { return m_enabled.load(std::memory_order_acquire); }
    void setEnable(bool enable) { m_enabled.store(enable, std::memory_order_release); }
    bool hasChanges() const { return m_hasChanges.load(std::memory_order_acquire); }
    // The main thread has not taken the last recording over yet.
    bool isPending() const { return isEnabled() && hasChanges(); }
    // Asks for the next recording to be shown even when it looks unchanged
    // (an animated texture moved to its next frame); any thread.
    void repaint() { m_repaintRequested.store(true, std::memory_order_release); }
    // True once after repaint(); the recording side takes the request.
    bool takeRepaintRequest() { return m_repaintRequested.exchange(false, std::memory_order_acq_rel); }

    // Main thread.
    void setFrameBufferSize(const Size& size);
    Size getFrameBufferSize() const;
    bool hasFrameBuffer() const;

private:
    friend class DrawPoolManager;

    const DrawPoolType m_type;
    std::atomic<bool> m_enabled{true};
    std::atomic<bool> m_hasChanges{false};
    std::atomic<bool> m_repaintRequested{false};
    mutable std::mutex m_mutex;
    bool m_hasFrameBuffer{false};
    Size m_frameBufferSize;
};
