#pragma once

// An allocator for the shared state of events (allocate_shared): blocks of
// one size that each thread keeps a bounded number of once freed, so a
// burst of events posted and run costs no trip through malloc per event.
// A block freed on another thread than the one that took it joins that
// thread's blocks. Blocks are aligned to a cache line.

#include <cstddef>
#include <new>

namespace eventpool {

constexpr size_t BlockSize = 128;
// Blocks start on a cache line, so a block's layout decides which lines an
// event's fields share.
constexpr size_t BlockAlignment = 64;

void* takeBlock();
void giveBlock(void* block);

template<typename T>
struct Allocator
{
    using value_type = T;

    Allocator() = default;
    template<typename U>
    Allocator(const Allocator<U>&) {}

    static constexpr bool FitsBlock = sizeof(T) <= BlockSize && alignof(T) <= alignof(std::max_align_t);

    T* allocate(size_t n)
    {
        if (FitsBlock && n == 1)
            return static_cast<T*>(takeBlock());
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n)
    {
        if (FitsBlock && n == 1)
            giveBlock(p);
        else
            ::operator delete(p);
    }

    template<typename U>
    bool operator==(const Allocator<U>&) const { return true; }
};

} // namespace eventpool
