#pragma once

#include <atomic>
#include <string>

#include "stdext/geometry.h"

// The OpenGL side of the program: the entry points, limits and names of
// the GL implementation, set up once the window's context is current on
// the main thread, and the viewport everything is drawn into.
class Graphics
{
public:
    // Main thread, after the window and its context exist.
    void init();
    void terminate();

    void resize(const Size& size) { m_viewportSize.store(size, std::memory_order_relaxed); }
    Size getViewportSize() const { return m_viewportSize.load(std::memory_order_relaxed); }

    // Filled by init; read on any thread after it.
    const std::string& getVendor() const { return m_vendor; }
    const std::string& getRenderer() const { return m_renderer; }
    const std::string& getVersion() const { return m_version; }
    const std::string& getExtensions() const { return m_extensions; }
    // -1 until init has read the GL limit.
    int getMaxTextureSize() const { return m_maxTextureSize.load(std::memory_order_relaxed); }
    int getAlphaBits() const { return m_alphaBits; }

    // While false, GL resources must not be touched (or posted for).
    bool isInitialized() const { return m_initialized.load(std::memory_order_acquire); }

private:
    std::string m_vendor;
    std::string m_renderer;
    std::string m_version;
    std::string m_extensions;
    std::atomic<int> m_maxTextureSize{-1};
    int m_alphaBits{0};
    std::atomic<Size> m_viewportSize{Size(-1, -1)};
    std::atomic<bool> m_initialized{false};
};

extern Graphics& g_graphics;
