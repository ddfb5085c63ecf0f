/*
 * Waits on relaxed loads between exchanges, so waiting threads do not keep writing the flag's
 * cache line.
 */
#include "core/spinlock.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

void SpinLock::lock()
{
    while (m_flag.exchange(true, std::memory_order_acquire)) {
        while (m_flag.load(std::memory_order_relaxed)) {
#if defined(__x86_64__) || defined(__i386__)
            _mm_pause();
#endif
        }
    }
}
