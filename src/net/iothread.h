#pragma once

#include <memory>

namespace asio {
class io_context;
}

// An I/O context with a thread of its own that runs it until stopped.
class IoThread
{
public:
    IoThread();
    ~IoThread();
    IoThread(const IoThread&) = delete;
    IoThread& operator=(const IoThread&) = delete;

    // False when it already runs.
    bool start();
    // Stops the context and joins the thread; nothing when not running.
    void stop();
    bool isActive() const;
    // Work posted before start() waits until the thread runs it.
    asio::io_context& context();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
