// 10,000 echoes of 100-byte game messages through one loopback proxy
// against a direct connection to the same echo server, each echo waited
// for before the next is sent, in the same rounds. The proxy server and the
// echo server share one thread, so an echo through the proxy wakes two
// threads in turn (that one, which carries the message to the echo and
// back, then the proxy thread) where a direct one wakes that thread alone:
// the sending thread writes to the proxy's socket itself. Both sides wait
// for their echo alike, polling the connections as the logic thread does.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "common/gametestserver.h"
#include "common/pairedrounds.h"
#include "common/proxytestserver.h"
#include "net/connection.h"
#include "net/gamewiresource.h"
#include "net/outputmessage.h"
#include "net/protocol.h"
#include "net/proxymanager.h"

namespace {

constexpr int Echoes = 10000;
constexpr size_t BodySize = 100;
const GameFrameFormat Format{1098, false, false, false, {}};

// The size field and the body, as a protocol frames it below 1405.
std::vector<uint8_t> frame()
{
    std::vector<uint8_t> bytes(2 + BodySize, 0x5a);
    bytes[0] = static_cast<uint8_t>(BodySize);
    bytes[1] = 0;
    return bytes;
}

// As the logic thread waits: it polls the connections.
template<typename Done>
void pollUntil(const Done& done)
{
    while (!done())
        Connection::poll();
}

// A connection polled as the logic thread polls it.
class DirectEchoes
{
public:
    explicit DirectEchoes(uint16_t port) : m_connection(std::make_shared<Connection>())
    {
        bool connected = false;
        m_connection->connect("127.0.0.1", port, [&connected] { connected = true; });
        pollUntil([&connected] { return connected; });
    }
    ~DirectEchoes() { m_connection->close(); }

    void operator()()
    {
        const std::vector<uint8_t> bytes = frame();
        for (int i = 0; i < Echoes; ++i) {
            bool back = false;
            m_connection->write(bytes.data(), bytes.size());
            m_connection->read(static_cast<uint16_t>(bytes.size()), [&back](const uint8_t*, uint16_t) { back = true; });
            pollUntil([&back] { return back; });
        }
    }

private:
    std::shared_ptr<Connection> m_connection;
};

// A proxy session; its callback runs on the proxy thread.
class ProxiedEchoes
{
public:
    explicit ProxiedEchoes(uint16_t port)
    {
        m_session = g_proxy.addSession(
            port, [this](ProxyManager::Packet) { m_received.fetch_add(1, std::memory_order_release); }, nullptr);
    }
    ~ProxiedEchoes() { g_proxy.removeSession(m_session); }

    void operator()()
    {
        for (int i = 0; i < Echoes; ++i)
            echoOnce();
    }

    void echoOnce()
    {
        const int expected = m_received.load() + 1;
        g_proxy.send(m_session, m_bytes);
        pollUntil([&] { return m_received.load(std::memory_order_acquire) >= expected; });
    }

private:
    uint32_t m_session{0};
    const std::shared_ptr<std::vector<uint8_t>> m_bytes = std::make_shared<std::vector<uint8_t>>(frame());
    std::atomic<int> m_received{0};
};

void BM_ProxiedEchoesAgainstDirect(benchmark::State& state)
{
    gamewire::setSources([] { return uint16_t(1098); }, [] { return std::string(); });
    ProxyTestServer proxies(Format);
    const uint16_t echoPort = proxies.startEchoServer();
    g_proxy.init();
    g_proxy.addProxy("127.0.0.1", proxies.port(), 0);
    {
        DirectEchoes direct(echoPort);
        ProxiedEchoes proxied(echoPort);
        // The first echo waits until the proxy is active and carries the session.
        proxied.echoOnce();
        pairedrounds::run(state, direct, proxied, "proxied/direct");
    }
    g_proxy.terminate();
}

BENCHMARK(BM_ProxiedEchoesAgainstDirect)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

// A protocol that counts the echoes it unframes, as a game protocol would
// take them: on the logic thread, at its poll.
class EchoProtocol : public Protocol
{
public:
    bool connected{false};
    int received{0};

    void echoes()
    {
        for (int i = 0; i < Echoes; ++i)
            echoOnce();
    }

    void echoOnce()
    {
        const int expected = received + 1;
        const auto message = std::make_shared<OutputMessage>();
        message->addBytes(std::string(BodySize, 'Z'));
        send(message);
        pollUntil([&] { return received >= expected; });
    }

protected:
    void onConnect() override { connected = true; }
    void onRecv(const InputMessagePtr&) override
    {
        ++received;
        recv();
    }
};

// The same echoes through protocols: the proxied one's messages cross from
// the proxy thread to the logic thread's poll.
void BM_ProxiedProtocolEchoesAgainstDirect(benchmark::State& state)
{
    gamewire::setSources([] { return uint16_t(1098); }, [] { return std::string(); });
    ProxyTestServer proxies(Format);
    const uint16_t echoPort = proxies.startEchoServer();
    g_proxy.init();
    {
        // Connected before a proxy is listed, as 127.0.0.1 goes through
        // the proxies once one is.
        const auto direct = std::make_shared<EchoProtocol>();
        direct->connect("127.0.0.1", echoPort);
        pollUntil([&] { return direct->connected; });
        direct->recv();
        g_proxy.addProxy("127.0.0.1", proxies.port(), 0);
        const auto proxied = std::make_shared<EchoProtocol>();
        proxied->connect("proxy", echoPort);
        proxied->echoOnce();
        pairedrounds::run(state, [&] { direct->echoes(); }, [&] { proxied->echoes(); }, "proxied/direct");
        direct->disconnect();
        proxied->disconnect();
    }
    g_proxy.terminate();
}

BENCHMARK(BM_ProxiedProtocolEchoesAgainstDirect)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace
