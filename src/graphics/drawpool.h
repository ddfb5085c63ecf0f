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

    // Main thread.
    void setFrameBufferSize(const Size& size);
    Size getFrameBufferSize() const;
    bool hasFrameBuffer() const;

private:
    friend class DrawPoolManager;

    const DrawPoolType m_type;
    std::atomic<bool> m_enabled{true};
    std::atomic<bool> m_hasChanges{false};
    mutable std::mutex m_mutex;
    bool m_hasFrameBuffer{false};
    Size m_frameBufferSize;
};
