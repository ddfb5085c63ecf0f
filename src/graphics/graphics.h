#pragma once

#include <atomic>

#include "stdext/geometry.h"

// The OpenGL side of the program: set up once the window's context is
// current on the main thread, and the viewport everything is drawn into.
class Graphics
{
public:
    // Main thread, after the window exists.
    void init();
    void terminate();

    void resize(const Size& size) { m_viewport.store(size, std::memory_order_relaxed); }
    Size getViewport() const { return m_viewport.load(std::memory_order_relaxed); }

    // While false, GL resources must not be touched (or posted for).
    bool isInitialized() const { return m_initialized.load(std::memory_order_acquire); }

private:
    std::atomic<Size> m_viewport{Size()};
    std::atomic<bool> m_initialized{false};
};

extern Graphics g_graphics;
