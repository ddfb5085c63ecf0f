#include "core/workerpool.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

#include "core/global.h"
#include "core/logger.h"
#include "stdext/thread.h"

struct WorkerPool::Impl
{
    explicit Impl(unsigned threads) : threads(threads) {}

    // The threads start with the first task, not with the program: a run
    // that never hands work over (the usage, a start-up that fails) pays
    // nothing for them. Null when join came first.
    asio::thread_pool* started()
    {
        std::call_once(startOnce, [this] { pool.emplace(threads); });
        return pool ? &*pool : nullptr;
    }

    unsigned threads;
    std::once_flag startOnce;
    std::optional<asio::thread_pool> pool;
    // Set once join has returned: the pool's threads are gone, so a task
    // queued later would never run.
    std::atomic<bool> joined{false};
};

namespace
{
    Global<WorkerPool> s_workerPool(WorkerPool::defaultThreadCount());
}

constinit WorkerPool& g_workerPool = s_workerPool.object;

WorkerPool::WorkerPool(unsigned threadCount) :
    m_impl(std::make_unique<Impl>(std::max(1u, threadCount))), m_threadCount(std::max(1u, threadCount)) {}

WorkerPool::~WorkerPool() { join(); }

unsigned WorkerPool::threadCountFor(unsigned hardwareThreads)
{
    // Clamped in full width: a narrow type would wrap on machines with more
    // than 128 hardware threads.
    const long long count = static_cast<long long>(hardwareThreads) - 1;
    return static_cast<unsigned>(std::clamp(count, 2LL, 12LL));
}

unsigned WorkerPool::defaultThreadCount() { return threadCountFor(std::thread::hardware_concurrency()); }

void WorkerPool::post(std::function<void()> task)
{
    // Dropped, not queued for good: a future's promise breaks at once.
    if (m_impl->joined.load(std::memory_order_acquire))
        return;
    asio::thread_pool* pool = m_impl->started();
    if (pool == nullptr)
        return;
    // The pool starts its threads itself: each gets its signal stack with its first task.
    asio::post(*pool, [task = std::move(task)] {
        stdext::install_signal_stack();
        task();
    });
}

void WorkerPool::postDetached(std::function<void()> task, unsigned copies)
{
    std::function<void()> guarded = [task = std::move(task)] {
        try {
            task();
        } catch (const std::exception& e) {
            g_logger.error("Worker task failed: {}", e.what());
        } catch (...) {
            g_logger.error("Worker task failed with an unknown exception");
        }
    };
    for (unsigned i = 1; i < copies; ++i)
        post(guarded);
    post(std::move(guarded));
}

void WorkerPool::join()
{
    // A pool not started by now never starts: a task handed over later is dropped.
    std::call_once(m_impl->startOnce, [] {});
    if (m_impl->pool)
        m_impl->pool->join();
    m_impl->joined.store(true, std::memory_order_release);
}
