#include "core/workerpool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/global.h"
#include "core/logger.h"
#include "stdext/thread.h"

struct WorkerPool::Impl
{
    explicit Impl(unsigned threadCount)
    {
        threads.reserve(threadCount);
        for (unsigned i = 0; i < threadCount; ++i)
            threads.emplace_back([this] { run(); });
    }

    void push(std::function<void()> task, unsigned copies)
    {
        std::unique_lock lock(mutex);
        if (stopped)
            return;
        for (unsigned i = 1; i < copies; ++i)
            tasks.push_back(task);
        tasks.push_back(std::move(task));
        const bool wake = sleeping > 0;
        lock.unlock();
        // One thread only: the first to wake wakes the rest (see run), so
        // the poster goes on after one wake-up however many it queued.
        if (wake)
            ready.notify_one();
    }

    void run()
    {
        stdext::install_signal_stack();
        std::unique_lock lock(mutex);
        for (;;) {
            if (tasks.empty()) {
                if (stopping)
                    return;
                ++sleeping;
                ready.wait(lock, [this] { return !tasks.empty() || stopping; });
                --sleeping;
                continue;
            }
            std::function<void()> task = std::move(tasks.front());
            tasks.pop_front();
            // More work than this thread: wake sleepers for it, all of them
            // in one call when there is work for all, as a batch of helpers
            // needs every thread at once.
            const size_t left = tasks.size();
            const unsigned asleep = sleeping;
            lock.unlock();
            if (left > 0 && asleep > 0) {
                if (left >= asleep)
                    ready.notify_all();
                else
                    ready.notify_one();
            }
            task();
            task = nullptr;
            lock.lock();
        }
    }

    void join()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        ready.notify_all();
        for (std::thread& thread : threads) {
            if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
                thread.join();
        }
        // What an outside thread queued while the threads left never runs:
        // its futures report a broken promise instead of waiting for good.
        std::deque<std::function<void()>> dropped;
        std::lock_guard lock(mutex);
        stopped = true;
        dropped.swap(tasks);
    }

    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::function<void()>> tasks;
    unsigned sleeping = 0;
    // Joining: threads leave once the queue is empty. Joined: no task is taken.
    bool stopping = false;
    bool stopped = false;
    std::vector<std::thread> threads;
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

void WorkerPool::post(std::function<void()> task) { m_impl->push(std::move(task), 1); }

void WorkerPool::postDetached(std::function<void()> task, unsigned copies)
{
    m_impl->push(
        [task = std::move(task)] {
            try {
                task();
            } catch (const std::exception& e) {
                g_logger.error("Worker task failed: {}", e.what());
            } catch (...) {
                g_logger.error("Worker task failed with an unknown exception");
            }
        },
        copies);
}

void WorkerPool::join() { m_impl->join(); }
