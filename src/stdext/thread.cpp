#include "stdext/thread.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstddef>
#include <memory>

namespace stdext
{
    namespace
    {
        // Starts at 0xFFFF so the first increment yields 0.
        constinit std::atomic<uint16_t> s_lastThreadId{InvalidThreadId};
        constinit thread_local uint16_t t_threadId = InvalidThreadId;

        // Room for the crash report: formatting, symbol lookup and the box.
        constexpr size_t SignalStackSize = 256 * 1024;

        struct SignalStack
        {
            std::unique_ptr<char[]> memory;
            ~SignalStack()
            {
                if (!memory)
                    return;
                // Unregistered before it is freed, for a signal in the thread's last moments.
                stack_t off{};
                off.ss_flags = SS_DISABLE;
                ::sigaltstack(&off, nullptr);
            }
        };
        thread_local SignalStack t_signalStack;
    }

    uint16_t getThreadId()
    {
        if (t_threadId == InvalidThreadId) [[unlikely]]
            t_threadId = static_cast<uint16_t>(s_lastThreadId.fetch_add(1, std::memory_order_relaxed) + 1);
        return t_threadId;
    }

    void install_signal_stack()
    {
        if (t_signalStack.memory)
            return;
        const size_t size = std::max<size_t>(SignalStackSize, SIGSTKSZ);
        // Left uninitialised: untouched pages cost no memory.
        std::unique_ptr<char[]> memory(new char[size]);
        stack_t stack{};
        stack.ss_sp = memory.get();
        stack.ss_size = size;
        if (::sigaltstack(&stack, nullptr) == 0)
            t_signalStack.memory = std::move(memory);
    }
}
