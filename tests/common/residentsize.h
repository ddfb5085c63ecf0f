#pragma once

// The process's own resident size, read from /proc/self/statm, and the most
// it grew by while a watch ran: what a hostile peer makes the client hold.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <thread>

#include <unistd.h>

inline int64_t residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    int64_t total = 0;
    int64_t resident = 0;
    statm >> total >> resident;
    return resident * static_cast<int64_t>(sysconf(_SC_PAGESIZE));
}

// Samples the resident size every few milliseconds from its construction on.
class ResidentGrowthWatch
{
public:
    ResidentGrowthWatch() : m_start(residentBytes()), m_thread([this] { sample(); }) {}
    ~ResidentGrowthWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    ResidentGrowthWatch(const ResidentGrowthWatch&) = delete;
    ResidentGrowthWatch& operator=(const ResidentGrowthWatch&) = delete;

    int64_t peakGrowth() const { return std::max<int64_t>(m_peak.load(), residentBytes()) - m_start; }

private:
    void sample()
    {
        while (!m_stop) {
            const int64_t now = residentBytes();
            int64_t peak = m_peak.load();
            while (now > peak && !m_peak.compare_exchange_weak(peak, now)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    const int64_t m_start;
    std::atomic<int64_t> m_peak{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// What every hostile peer case must stay within. The address sanitizer
// keeps freed blocks in quarantine and shadows what is live, so it is allowed
// more; the bound still catches the unbounded growth of a hostile peer.
// The thread sanitizer shadows each byte the program touches with four.
#if defined(__SANITIZE_ADDRESS__)
constexpr int64_t MaxPeerGrowth = 600 * 1000 * 1000;
#elif defined(__SANITIZE_THREAD__)
constexpr int64_t MaxPeerGrowth = 1200 * 1000 * 1000;
#else
constexpr int64_t MaxPeerGrowth = 200 * 1000 * 1000;
#endif
