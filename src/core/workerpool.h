#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

// The program's pool of worker threads, asio's thread pool underneath.
// Tasks either return a future or run detached; a detached task that throws
// is logged, not fatal.
class WorkerPool
{
public:
    explicit WorkerPool(unsigned threadCount);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Hardware threads minus one, kept between 2 and 12.
    static unsigned defaultThreadCount();
    static unsigned threadCountFor(unsigned hardwareThreads);

    unsigned getThreadCount() const { return m_threadCount; }

    template<typename F>
    auto submit(F&& task) -> std::future<std::invoke_result_t<std::decay_t<F>&>>
    {
        using Result = std::invoke_result_t<std::decay_t<F>&>;
        auto packaged = std::make_shared<std::packaged_task<Result()>>(std::forward<F>(task));
        std::future<Result> future = packaged->get_future();
        post([packaged] { (*packaged)(); });
        return future;
    }

    template<typename F>
    void detach(F&& task)
    {
        if constexpr (std::is_copy_constructible_v<std::decay_t<F>>) {
            postDetached(std::function<void()>(std::forward<F>(task)));
        } else {
            auto shared = std::make_shared<std::decay_t<F>>(std::forward<F>(task));
            postDetached([shared] { (*shared)(); });
        }
    }

    // Queues `copies` runs of one detached task: helpers for one piece of
    // work that want every thread soon.
    template<typename F>
    void detachCopies(unsigned copies, F&& task)
    {
        if (copies != 0)
            postDetached(std::function<void()>(std::forward<F>(task)), copies);
    }

    // Blocks until every task queued so far has finished, then the pool
    // accepts no more work: a task handed to it later, or by another thread
    // after the last one ran, is dropped (a future's promise breaks).
    void join();

private:
    void post(std::function<void()> task);
    void postDetached(std::function<void()> task, unsigned copies = 1);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
    unsigned m_threadCount;
};

// Created during static initialisation and never destroyed: a fatal exit
// from a worker thread must not wait for, or join, its own pool.
extern WorkerPool& g_workerPool;
