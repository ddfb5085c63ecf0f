#include "core/workerpool.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <optional>
#include <shared_mutex>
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
    // Posts hold it shared from their check of `joined` to their queueing;
    // join holds it alone to set `joined`, so no post is half way through
    // once join ends the pool.
    std::shared_mutex posting;
    // Set once the pool's threads are gone: a task queued later would never run.
    bool joined = false;
    // One join at a time: a second waits for the first to end the pool.
    std::mutex joining;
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
    std::shared_lock lock(m_impl->posting);
    if (m_impl->joined)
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
    std::lock_guard joinLock(m_impl->joining);
    std::call_once(m_impl->startOnce, [] {});
    // Not under `posting`: the tasks that run meanwhile may post more.
    if (m_impl->pool)
        m_impl->pool->join();
    {
        std::unique_lock lock(m_impl->posting);
        m_impl->joined = true;
    }
    // A task posted after the last thread had seen the queue empty, before
    // `joined` was set, sits in a queue no thread will run: destroying the
    // pool drops it, so its future's promise breaks now instead of never.
    m_impl->pool.reset();
}
