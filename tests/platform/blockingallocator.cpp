/*
 * Puts wrappers in place of the C library's allocation functions: each checks one flag and then
 * passes the call on to glibc's own __libc_ entry point. Once blockAllocations sets the flag, a
 * caller stays in the wrapper for ever. Nothing clears the flag, so it belongs in a process that
 * is about to end, such as a forked child.
 */
#include "blockingallocator.h"

#include <atomic>
#include <cstddef>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KVN_ALLOCATOR_REPLACED 0
#else
#define KVN_ALLOCATOR_REPLACED 1
#endif

namespace {

std::atomic<bool> s_blocked{false};

[[maybe_unused]] void waitWhileBlocked()
{
    if (s_blocked.load(std::memory_order_relaxed)) {
        // pause returns after a signal handler has run, hence the loop.
        for (;;)
            ::pause();
    }
}

} // namespace

#if KVN_ALLOCATOR_REPLACED
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);

void* malloc(size_t size) noexcept
{
    waitWhileBlocked();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) noexcept
{
    waitWhileBlocked();
    return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) noexcept
{
    waitWhileBlocked();
    return __libc_realloc(block, size);
}

void free(void* block) noexcept
{
    waitWhileBlocked();
    __libc_free(block);
}
}
#endif

bool allocationsCanBeBlocked()
{
    return KVN_ALLOCATOR_REPLACED;
}

void blockAllocations()
{
    s_blocked.store(true, std::memory_order_relaxed);
}
