/*
 * Owns a context and the thread that runs it; whether that thread is joinable is the state that
 * start(), stop() and isActive() go by.
 */
#include "net/iothread.h"

#include <optional>
#include <thread>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

#include "stdext/thread.h"

struct IoThread::Impl
{
    asio::io_context context;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::thread thread;
};

IoThread::IoThread() : m_impl(std::make_unique<Impl>()) {}

IoThread::~IoThread()
{
    stop();
}

bool IoThread::start()
{
    if (m_impl->thread.joinable())
        return false;
    // After a stop(), run() would otherwise return at once.
    m_impl->context.restart();
    // Keeps run() from returning while nothing is queued.
    m_impl->work.emplace(m_impl->context.get_executor());
    m_impl->thread = std::thread([impl = m_impl.get()] {
        stdext::install_signal_stack();
        impl->context.run();
    });
    return true;
}

void IoThread::stop()
{
    if (!m_impl->thread.joinable())
        return;
    m_impl->work.reset();
    // Ends run() without draining the queue; handlers left over wait for the next start().
    m_impl->context.stop();
    m_impl->thread.join();
}

bool IoThread::isActive() const
{
    return m_impl->thread.joinable();
}

asio::io_context& IoThread::context()
{
    return m_impl->context;
}
