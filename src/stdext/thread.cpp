#include "stdext/thread.h"

#include <atomic>

namespace stdext
{
    namespace
    {
        // Starts at 0xFFFF so the first increment yields 0.
        constinit std::atomic<uint16_t> s_lastThreadId{invalidThreadId};
        constinit thread_local uint16_t t_threadId = invalidThreadId;
    }

    uint16_t getThreadId()
    {
        if (t_threadId == invalidThreadId) [[unlikely]]
            t_threadId = static_cast<uint16_t>(s_lastThreadId.fetch_add(1, std::memory_order_relaxed) + 1);
        return t_threadId;
    }
}
