#pragma once

#include <cstdint>

namespace stdext
{
    // The value a thread holds before it has drawn an id.
    constexpr uint16_t invalidThreadId = 0xFFFF;

    // Small per-thread id, drawn in order of first request: the first thread
    // to ask gets 0, the next 1, and so on. Never reused.
    uint16_t getThreadId();
}
