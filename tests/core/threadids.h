#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include "stdext/thread.h"

// Runs `body` on a thread whose small id is at least 0x8000, drawing ids
// with short-lived threads until one gets there.
template<typename Body>
void runOnHighIdThread(Body&& body)
{
    for (bool done = false; !done;) {
        std::vector<std::thread> batch;
        std::atomic<bool> claimed{false};
        for (int i = 0; i < 32; ++i)
            batch.emplace_back([&] {
                if (stdext::getThreadId() >= 0x8000 && !claimed.exchange(true))
                    body();
            });
        for (auto& thread : batch)
            thread.join();
        done = claimed;
    }
}
