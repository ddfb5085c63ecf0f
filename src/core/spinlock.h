#pragma once

#include <atomic>

// A spin lock on one atomic flag, taken by exchange and waited for with a
// processor pause; for data held only for a few instructions.
class SpinLock
{
public:
    void lock();
    void unlock() { m_flag.store(false, std::memory_order_release); }

private:
    std::atomic<bool> m_flag{false};
};
