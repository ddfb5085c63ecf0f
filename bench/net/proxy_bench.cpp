// 10,000 echoes of 100-byte game messages through one loopback proxy
// against a direct connection to the same kind of game server, each echo
// waited for before the next is sent, in the same rounds. An echo through
// the proxy wakes four threads in turn (the proxy server's, the game
// server's, the proxy server's again, the proxy thread) where a direct one
// wakes the game server's alone: the sending thread writes to the proxy's
// socket itself. Of the four only the proxy thread's is the client's, and
// it costs one wake, one socket read that takes the echo and one that
// finds the socket empty; a shorter proxied echo needs a leaner server or
// a proxy thread that never sleeps.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/gametestserver.h"
#include "common/pairedrounds.h"
#include "common/proxytestserver.h"
#include "net/connection.h"
#include "net/gamewiresource.h"
#include "net/proxymanager.h"

namespace {

constexpr int Echoes = 10000;
constexpr size_t BodySize = 100;
const GameFrameFormat Format{1098, false, false, false, {}};

GameTestServer::Handler echo()
{
    return [](GameTestConnection& peer) {
        while (std::optional<std::string> frame = peer.readFrame())
            peer.send(*frame);
    };
}

// The size field and the body, as a protocol frames it below 1405.
std::vector<uint8_t> frame()
{
    std::vector<uint8_t> bytes(2 + BodySize, 0x5a);
    bytes[0] = static_cast<uint8_t>(BodySize);
    bytes[1] = 0;
    return bytes;
}

// A connection polled as the logic thread polls it.
class DirectEchoes
{
public:
    explicit DirectEchoes(const GameTestServer& server) : m_connection(std::make_shared<Connection>())
    {
        bool connected = false;
        m_connection->connect("127.0.0.1", server.port(), [&connected] { connected = true; });
        while (!connected)
            Connection::poll();
    }
    ~DirectEchoes() { m_connection->close(); }

    void operator()()
    {
        const std::vector<uint8_t> bytes = frame();
        for (int i = 0; i < Echoes; ++i) {
            bool back = false;
            m_connection->write(bytes.data(), bytes.size());
            m_connection->read(static_cast<uint16_t>(bytes.size()), [&back](const uint8_t*, uint16_t) { back = true; });
            while (!back)
                Connection::poll();
        }
    }

private:
    std::shared_ptr<Connection> m_connection;
};

// A proxy session; its callback runs on the proxy thread.
class ProxiedEchoes
{
public:
    explicit ProxiedEchoes(const GameTestServer& server)
    {
        m_session = g_proxy.addSession(
            server.port(), [this](ProxyManager::Packet) { m_received.fetch_add(1, std::memory_order_release); },
            nullptr);
    }
    ~ProxiedEchoes() { g_proxy.removeSession(m_session); }

    void operator()()
    {
        for (int i = 0; i < Echoes; ++i)
            echoOnce();
    }

    // Waits as the logic thread does, polling, not sleeping.
    void echoOnce()
    {
        const int expected = m_received.load() + 1;
        g_proxy.send(m_session, m_bytes);
        while (m_received.load(std::memory_order_acquire) < expected)
            std::this_thread::yield();
    }

private:
    uint32_t m_session{0};
    const std::shared_ptr<std::vector<uint8_t>> m_bytes = std::make_shared<std::vector<uint8_t>>(frame());
    std::atomic<int> m_received{0};
};

void BM_ProxiedEchoesAgainstDirect(benchmark::State& state)
{
    gamewire::setSources([] { return uint16_t(1098); }, [] { return std::string(); });
    GameTestServer directServer(Format, echo());
    GameTestServer proxiedServer(Format, echo());
    ProxyTestServer proxies(Format);
    g_proxy.init();
    g_proxy.addProxy("127.0.0.1", proxies.port(), 0);
    {
        DirectEchoes direct(directServer);
        ProxiedEchoes proxied(proxiedServer);
        // The first echo waits until the proxy is active and carries the session.
        proxied.echoOnce();
        pairedrounds::run(state, direct, proxied, "proxied/direct");
    }
    g_proxy.terminate();
}

BENCHMARK(BM_ProxiedEchoesAgainstDirect)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace
