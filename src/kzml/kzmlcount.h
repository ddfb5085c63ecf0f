#pragma once

#include <atomic>

#include <sys/single_threaded.h>

namespace kzml {

// The counts of an arena, which any thread may change. While the process
// runs one thread no other can come between a count's load and its store,
// so they take plain steps then, as the standard library's shared counts
// do: a parse that reads every node took a locked step for each node.
// (Only this thread could start another, which orders the steps before.)
template<typename T>
T addToCount(std::atomic<T>& count, T amount, std::memory_order order)
{
    if (__libc_single_threaded) {
        const T before = count.load(std::memory_order_relaxed);
        count.store(before + amount, std::memory_order_relaxed);
        return before;
    }
    return count.fetch_add(amount, order);
}

template<typename T>
T takeFromCount(std::atomic<T>& count, T amount, std::memory_order order)
{
    if (__libc_single_threaded) {
        const T before = count.load(std::memory_order_relaxed);
        count.store(before - amount, std::memory_order_relaxed);
        return before;
    }
    return count.fetch_sub(amount, order);
}

} // namespace kzml
