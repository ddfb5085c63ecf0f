// A message handed to a proxy while it connects belongs to no connection:
// the connection it then makes still pings and becomes active.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "common/gametestserver.h"
#include "common/proxytestserver.h"
#include "net/proxy.h"
#include "net/proxymanager.h"
#include "net/proxywire.h"

namespace {

using namespace std::chrono_literals;

const GameFrameFormat Format{1098, false, false, false, {}};

template<typename Done>
bool waitFor(std::chrono::milliseconds limit, Done&& done)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(ProxyConnectTest, AMessageSentWhileConnectingDoesNotHoldUpTheConnection)
{
    ProxyTestServer proxies{Format};
    ProxyManager manager;
    ProxyIntervals intervals;
    intervals.check = 20ms;
    manager.setIntervals(intervals);
    manager.init();
    // The send must land between the connect's start and its end: a few
    // tries, each with a proxy of its own.
    bool sentWhileConnecting = false;
    for (int attempt = 0; attempt < 20 && !sentWhileConnecting; ++attempt) {
        const auto proxy = std::make_shared<Proxy>(manager, "127.0.0.1", proxies.port(), 0);
        proxy->start();
        // Watched without a pause: a loopback connect is quick.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (proxy->getState() == Proxy::Disconnected && std::chrono::steady_clock::now() < deadline) {
        }
        if (proxy->getState() == Proxy::Connecting) {
            proxy->send(proxywire::ping(7, 0));
            sentWhileConnecting = proxy->getState() == Proxy::Connecting;
        }
        if (sentWhileConnecting) {
            EXPECT_TRUE(waitFor(5s, [&] { return proxy->getState() == Proxy::Active; })) << proxy->getState();
        }
        proxy->terminate();
    }
    EXPECT_TRUE(sentWhileConnecting);
    manager.terminate();
}

} // namespace
