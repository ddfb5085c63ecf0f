#include "net/pollhandoff.h"

#include <atomic>
#include <memory>
#include <utility>

#include <asio/io_context.hpp>

#include "net/connection.h"

namespace {

struct Node
{
    Node* next{nullptr};
    pollhandoff::Task task;
};

// Pushed by any thread, taken whole by the polling thread (an exchange, so
// no node is ever popped under a pusher's feet). Newest first.
constinit std::atomic<Node*> s_handed{nullptr};

// The polling thread's own: what it took and has not run yet, oldest first.
constinit Node* s_takenFirst = nullptr;
constinit Node* s_takenLast = nullptr;

thread_local bool t_runningHanded = false;

void deleteList(Node* node)
{
    while (node) {
        Node* next = node->next;
        delete node;
        node = next;
    }
}

// Moves what was handed behind what was taken, in the order handed.
void takeHanded()
{
    Node* newest = s_handed.exchange(nullptr, std::memory_order_acquire);
    if (!newest)
        return;
    Node* oldest = newest;
    Node* reversed = nullptr;
    while (newest) {
        Node* next = newest->next;
        newest->next = reversed;
        reversed = newest;
        newest = next;
    }
    if (s_takenLast)
        s_takenLast->next = reversed;
    else
        s_takenFirst = reversed;
    s_takenLast = oldest;
}

} // namespace

void pollhandoff::hand(Task task)
{
    if (t_runningHanded || Connection::getService().get_executor().running_in_this_thread()) {
        task();
        return;
    }
    auto* node = new Node{nullptr, std::move(task)};
    node->next = s_handed.load(std::memory_order_relaxed);
    while (!s_handed.compare_exchange_weak(node->next, node, std::memory_order_release, std::memory_order_relaxed)) {
    }
}

void pollhandoff::runHanded()
{
    if (!s_takenFirst && !s_handed.load(std::memory_order_relaxed))
        return;
    takeHanded();
    // A task may poll again: its own run must not end the outer one's.
    struct Restore
    {
        bool running = std::exchange(t_runningHanded, true);
        ~Restore() { t_runningHanded = running; }
    } restore;
    while (s_takenFirst) {
        const std::unique_ptr<Node> node(s_takenFirst);
        s_takenFirst = node->next;
        if (!s_takenFirst)
            s_takenLast = nullptr;
        node->task();
    }
}

void pollhandoff::clear()
{
    deleteList(s_handed.exchange(nullptr, std::memory_order_acquire));
    deleteList(s_takenFirst);
    s_takenFirst = nullptr;
    s_takenLast = nullptr;
}
