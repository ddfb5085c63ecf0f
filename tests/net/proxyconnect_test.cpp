// A proxy's connect: a message handed to it while it connects belongs to
// no connection, and the connection it then makes still pings and becomes
// active; a session it carried is opened on the new connection again.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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

std::vector<uint8_t> frame(uint8_t tag)
{
    return {4, 0, tag, tag, tag, tag};
}

TEST(ProxyConnectTest, ASessionIsOpenedAgainOnAProxyThatReconnectedBetweenItsChecks)
{
    GameTestServer server{Format, [](GameTestConnection& peer) {
                              while (std::optional<std::string> body = peer.readFrame())
                                  peer.send(*body);
                          }};
    ProxyTestServer proxies{Format};
    ProxyManager manager;
    // The proxy reconnects long before the session looks at it again.
    ProxyIntervals intervals;
    intervals.check = 5ms;
    intervals.sessionCheck = 300ms;
    manager.setIntervals(intervals);
    manager.init();
    manager.addProxy("127.0.0.1", proxies.port(), 0);
    std::mutex mutex;
    std::vector<std::vector<uint8_t>> echoes;
    const auto echoed = [&](uint8_t tag) {
        std::lock_guard lock(mutex);
        for (const auto& echo : echoes)
            if (echo == frame(tag))
                return true;
        return false;
    };
    const uint32_t session = manager.addSession(
        server.port(),
        [&](ProxyManager::Packet packet) {
            std::lock_guard lock(mutex);
            echoes.push_back(*packet);
        },
        nullptr);
    const auto sendUntilEchoed = [&](uint8_t tag) {
        return waitFor(10s, [&] {
            manager.send(session, std::make_shared<std::vector<uint8_t>>(frame(tag)));
            return echoed(tag);
        });
    };
    ASSERT_TRUE(sendUntilEchoed(1));

    // The client drops the connection over a message that claims more than
    // it holds, and connects again.
    proxies.sendOverrunningData(0);
    ASSERT_TRUE(waitFor(10s, [&] { return proxies.accepted(0) >= 2; }));
    EXPECT_TRUE(sendUntilEchoed(2));
    manager.removeSession(session);
    manager.terminate();
}

} // namespace
