#pragma once

#include <cstdint>

namespace stdext
{
    // The value a thread holds before it has drawn an id.
    constexpr uint16_t InvalidThreadId = 0xFFFF;

    // Small per-thread id, drawn in order of first request: the first thread
    // to ask gets 0, the next 1, and so on. Never reused.
    uint16_t getThreadId();

    // Gives the calling thread an alternate signal stack of its own, so that
    // a crash handler still runs when the thread has used up its stack. Every
    // thread the program starts calls it first; later calls change nothing.
    // The stack goes when the thread ends.
    void install_signal_stack();
}
