// The dispatcher against the plain alternative: a std::mutex around a
// std::deque<std::function<void()>> that runs the same lambda. The reference
// makes no event objects, so the figures show what the dispatcher's events,
// lists and statistics cost on top of the queueing. The paired benchmarks
// give the ratio to it in the same rounds.
#include <benchmark/benchmark.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "common/pairedrounds.h"
#include "events/eventdispatcher.h"

namespace
{
    // The client always runs several threads, so its shared pointers count
    // with atomic operations; a process that never started a thread counts
    // them with plain ones. A thread started and joined before the first
    // benchmark makes the counting the client's.
    const bool s_threaded = [] {
        std::thread([] {}).join();
        return true;
    }();

    class MutexQueue
    {
    public:
        void init() {}
        void post(std::function<void()> callback)
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(callback));
        }
        void poll()
        {
            std::deque<std::function<void()>> tasks;
            {
                std::lock_guard lock(m_mutex);
                tasks.swap(m_tasks);
            }
            for (const auto& task : tasks)
                task();
        }

    private:
        std::mutex m_mutex;
        std::deque<std::function<void()>> m_tasks;
    };

    // A post that keeps no handle, the way the logger and the window post.
    struct BarePost
    {
        template<typename Queue, typename F>
        static void post(Queue& queue, F&& callback) { queue.post(std::forward<F>(callback)); }
    };

    // A post that keeps the event's handle, as Lua's addEvent does.
    struct HandlePost
    {
        template<typename F>
        static void post(EventDispatcher& dispatcher, F&& callback)
        {
            benchmark::DoNotOptimize(dispatcher.addEvent(std::forward<F>(callback)));
        }
    };

    // Polls in the background, as the logic thread does, so posts meet
    // concurrent merges and memory stays bounded.
    template<typename Queue>
    class Drainer
    {
    public:
        explicit Drainer(Queue& queue) : m_queue(queue), m_thread([this] {
            while (!m_stop.load(std::memory_order_relaxed))
                m_queue.poll();
            m_queue.poll();
        }) {}
        ~Drainer()
        {
            m_stop = true;
            m_thread.join();
        }

    private:
        Queue& m_queue;
        std::atomic<bool> m_stop{false};
        std::thread m_thread;
    };

    template<typename Queue>
    Queue& sharedQueue()
    {
        static Queue* queue = [] {
            auto* q = new Queue;
            q->init();
            return q;
        }();
        return *queue;
    }

    template<typename Queue>
    void postFromThreads(benchmark::State& state)
    {
        Queue& queue = sharedQueue<Queue>();
        static std::unique_ptr<Drainer<Queue>> drainer;
        if (state.thread_index() == 0)
            drainer = std::make_unique<Drainer<Queue>>(queue);
        // The events may run after this thread has left, so they capture nothing.
        for (auto _ : state)
            BarePost::post(queue, [] { benchmark::ClobberMemory(); });
        if (state.thread_index() == 0)
            drainer.reset();
        state.SetItemsProcessed(state.iterations());
    }

    // Posts and runs on one thread: a burst of posts, then the poll that runs them.
    template<typename Queue, typename Poster = BarePost>
    void postAndPoll(benchmark::State& state)
    {
        constexpr int burst = 1000;
        Queue queue;
        queue.init();
        int value = 0;
        for (auto _ : state) {
            for (int i = 0; i < burst; ++i)
                Poster::post(queue, [&value] { ++value; });
            queue.poll();
        }
        benchmark::DoNotOptimize(value);
        state.SetItemsProcessed(state.iterations() * burst);
    }

    // The same bursts against the mutex queue's, in paired rounds.
    template<typename Poster>
    void postAndPollAgainstMutexQueue(benchmark::State& state)
    {
        constexpr int burst = 1000;
        MutexQueue reference;
        EventDispatcher dispatcher;
        dispatcher.init();
        int value = 0;
        pairedrounds::run(
            state,
            [&] {
                for (int i = 0; i < burst; ++i)
                    BarePost::post(reference, [&value] { ++value; });
                reference.poll();
            },
            [&] {
                for (int i = 0; i < burst; ++i)
                    Poster::post(dispatcher, [&value] { ++value; });
                dispatcher.poll();
            },
            "x_mutex_deque");
        benchmark::DoNotOptimize(value);
        state.SetItemsProcessed(state.iterations() * burst);
    }
}

BENCHMARK(postAndPollAgainstMutexQueue<BarePost>)->Name("PairedPostPoll")->UseManualTime();
BENCHMARK(postAndPollAgainstMutexQueue<HandlePost>)->Name("PairedAddEventPoll")->UseManualTime();
BENCHMARK(postAndPoll<EventDispatcher>)->Name("DispatcherPostPoll");
BENCHMARK(postAndPoll<MutexQueue>)->Name("MutexDequePostPoll");
BENCHMARK(postAndPoll<EventDispatcher, HandlePost>)->Name("DispatcherAddEventPoll");
BENCHMARK(postFromThreads<EventDispatcher>)->Name("DispatcherPost")->Threads(1)->Threads(2)->Threads(8)->UseRealTime();
BENCHMARK(postFromThreads<MutexQueue>)->Name("MutexDequePost")->Threads(1)->Threads(2)->Threads(8)->UseRealTime();
