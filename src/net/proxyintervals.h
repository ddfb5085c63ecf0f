#pragma once

#include <chrono>

// The timing of proxies and sessions; tests shorten it.
struct ProxyIntervals
{
    // How often a proxy checks its connection (and pings when active).
    std::chrono::milliseconds check{2500};
    // An unanswered ping of an active proxy.
    std::chrono::milliseconds activeTimeout{7500};
    // A connect, or the first ping of a connected proxy, unanswered.
    std::chrono::milliseconds connectTimeout{12500};
    // How often a session checks its proxies.
    std::chrono::milliseconds sessionCheck{500};
    // A session with nothing received for this long ends timed out.
    std::chrono::milliseconds sessionTimeout{30000};
};
