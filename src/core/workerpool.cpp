#include "core/workerpool.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/global.h"
#include "core/logger.h"
#include "stdext/thread.h"

namespace {

// Held for one queue operation: threads that wake together take their
// tasks in turn on it without going to sleep, where a mutex would hand it
// from one to the next a wake-up at a time.
class QueueLock
{
public:
    void lock()
    {
        for (int tries = 0; m_held.exchange(true, std::memory_order_acquire); ++tries) {
            // A holder that lost its processor gets it back.
            if (tries >= 64)
                std::this_thread::yield();
            else
                pause();
        }
    }
    void unlock() { m_held.store(false, std::memory_order_release); }

private:
    static void pause()
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }

    std::atomic<bool> m_held{false};
};

} // namespace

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
        {
            std::lock_guard guard(lock);
            if (stopped)
                return;
            for (unsigned i = 1; i < copies; ++i)
                tasks.push_back(task);
            tasks.push_back(std::move(task));
            pushes.fetch_add(1, std::memory_order_release);
        }
        // A batch wakes every sleeper in one call: a thread woken by
        // another would add its own wake-up, tens of microseconds on a
        // virtual machine, to the wait of the batch.
        if (const unsigned asleep = sleeping.load(); asleep > 0) {
            if (copies > 1)
                pushes.notify_all();
            else
                pushes.notify_one();
        }
    }

    void run()
    {
        stdext::install_signal_stack();
        for (;;) {
            std::unique_lock guard(lock);
            if (tasks.empty()) {
                if (stopping)
                    return;
                // Counted as asleep before the lock goes: a push after it
                // changes `pushes` and wakes a sleeper.
                const uint32_t seen = pushes.load(std::memory_order_relaxed);
                sleeping.fetch_add(1);
                guard.unlock();
                pushes.wait(seen, std::memory_order_acquire);
                sleeping.fetch_sub(1);
                continue;
            }
            std::function<void()> task = std::move(tasks.front());
            tasks.pop_front();
            const size_t left = tasks.size();
            guard.unlock();
            // More work than this thread: one more sleeper for it (tasks
            // queued while every thread was busy).
            if (left > 0 && sleeping.load() > 0)
                pushes.notify_one();
            task();
        }
    }

    void join()
    {
        {
            std::lock_guard guard(lock);
            stopping = true;
            pushes.fetch_add(1, std::memory_order_release);
        }
        pushes.notify_all();
        for (std::thread& thread : threads) {
            if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
                thread.join();
        }
        // What an outside thread queued while the threads left never runs:
        // its futures report a broken promise instead of waiting for good.
        std::deque<std::function<void()>> dropped;
        std::lock_guard guard(lock);
        stopped = true;
        dropped.swap(tasks);
    }

    QueueLock lock;
    std::deque<std::function<void()>> tasks;
    // Changes with every push: what idle threads sleep on.
    std::atomic<uint32_t> pushes{0};
    std::atomic<unsigned> sleeping{0};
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
