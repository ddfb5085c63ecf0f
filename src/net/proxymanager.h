#pragma once

#include "net/iothread.h"

// Game traffic through proxies runs on an I/O context of its own thread.
class ProxyManager
{
public:
    // Starts the I/O thread; a second call does nothing.
    void init() { m_io.start(); }
    // Stops the I/O context and joins the thread.
    void terminate() { m_io.stop(); }
    bool isActive() const { return m_io.isActive(); }

private:
    IoThread m_io;
};

extern ProxyManager& g_proxy;
