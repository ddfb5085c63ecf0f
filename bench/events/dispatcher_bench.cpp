// The dispatcher against the plain alternative, a std::mutex around a
// std::deque. Both carry the same payload (shared events, run and timed the
// same way), so the numbers compare only the queueing.
#include <benchmark/benchmark.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "core/stats.h"
#include "events/eventdispatcher.h"

namespace
{
    class MutexQueue
    {
    public:
        void init() {}
        EventPtr addEvent(std::function<void()> callback)
        {
            auto event = std::make_shared<Event>("Event", std::move(callback));
            std::lock_guard lock(m_mutex);
            m_events.push_back(event);
            return event;
        }
        void poll()
        {
            std::deque<EventPtr> events;
            {
                std::lock_guard lock(m_mutex);
                events.swap(m_events);
            }
            StatsBatch stats(3);
            for (const EventPtr& event : events) {
                event->execute();
                stats.lap(event->getName());
            }
        }

    private:
        std::mutex m_mutex;
        std::deque<EventPtr> m_events;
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
            benchmark::DoNotOptimize(queue.addEvent([] { benchmark::ClobberMemory(); }));
        if (state.thread_index() == 0)
            drainer.reset();
        state.SetItemsProcessed(state.iterations());
    }

    template<typename Queue>
    void pollTenThousand(benchmark::State& state)
    {
        Queue& queue = sharedQueue<Queue>();
        int value = 0;
        for (auto _ : state) {
            state.PauseTiming();
            for (int i = 0; i < 10000; ++i)
                queue.addEvent([&value] { ++value; });
            state.ResumeTiming();
            queue.poll();
        }
        benchmark::DoNotOptimize(value);
        state.SetItemsProcessed(state.iterations() * 10000);
    }
}

BENCHMARK(postFromThreads<EventDispatcher>)->Name("DispatcherPost")->Threads(1)->Threads(2)->Threads(8)->UseRealTime();
BENCHMARK(postFromThreads<MutexQueue>)->Name("MutexDequePost")->Threads(1)->Threads(2)->Threads(8)->UseRealTime();
BENCHMARK(pollTenThousand<EventDispatcher>)->Name("DispatcherPoll10000");
BENCHMARK(pollTenThousand<MutexQueue>)->Name("MutexDequePoll10000");
