// 100,000 small frames through one WebSocket session over loopback, each way,
// against the same bytes over a plain TCP socket in the same rounds: the
// ratio is what framing, masking and reporting cost on top of the transfer.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/read_until.hpp>
#include <asio/write.hpp>
#include <fmt/format.h>

#include "http/websocketframe.h"
#include "http/websockethandshake.h"
#include "http/websocketsession.h"
#include "common/pairedrounds.h"

namespace {

using asio::ip::tcp;

constexpr int FrameCount = 100000;
constexpr size_t PayloadSize = 16;

// The server's side of the stream: FrameCount unmasked text frames.
std::string frameStream()
{
    std::string stream;
    for (int i = 0; i < FrameCount; ++i) {
        stream.push_back(static_cast<char>(0x81));
        stream.push_back(static_cast<char>(PayloadSize));
        stream.append(fmt::format("{:016}", i));
    }
    return stream;
}

// The far end of each connection: after granting the upgrade when asked, it
// writes `stream`, then reads until `expected` bytes have come (and leaves)
// or, with nothing expected, until the client leaves.
class Peer
{
public:
    Peer(bool upgrade, std::string stream, size_t expected)
        : m_upgrade(upgrade), m_stream(std::move(stream)), m_expected(expected), m_thread([this] { serve(); })
    {}
    ~Peer()
    {
        m_stopping = true;
        // Wakes the accept with a connection of our own.
        tcp::socket wake(m_context);
        std::error_code ignored;
        wake.connect(m_acceptor.local_endpoint(), ignored);
        m_thread.join();
    }
    uint16_t port() const { return m_acceptor.local_endpoint().port(); }

private:
    void serve()
    {
        while (!m_stopping) {
            tcp::socket socket(m_context);
            std::error_code error;
            m_acceptor.accept(socket, error);
            if (error || m_stopping)
                return;
            std::string request;
            const size_t header = asio::read_until(socket, asio::dynamic_buffer(request), "\r\n\r\n", error);
            if (error)
                continue;
            if (m_upgrade) {
                const size_t start = request.find("Sec-WebSocket-Key: ") + 19;
                const std::string key = request.substr(start, request.find("\r\n", start) - start);
                asio::write(socket, asio::buffer("HTTP/1.1 101 Switching Protocols\r\nSec-WebSocket-Accept: " +
                                                 websocket::acceptFor(key) + "\r\n\r\n"),
                            error);
            }
            asio::write(socket, asio::buffer(m_stream), error);
            char sink[64 * 1024];
            // Bytes read behind the request count too.
            size_t received = request.size() - header;
            while (!error && (m_expected == 0 || received < m_expected))
                received += socket.read_some(asio::buffer(sink), error);
        }
    }

    bool m_upgrade;
    std::string m_stream;
    size_t m_expected;
    asio::io_context m_context;
    tcp::acceptor m_acceptor{m_context, tcp::endpoint(asio::ip::address_v4::loopback(), 0)};
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

// One session from start to end on a context of its own; an error stops the program.
template<typename OnReport>
void runSession(const std::string& url, OnReport onReport)
{
    asio::io_context context;
    WebsocketSessionPtr session;
    session = WebsocketSession::create(context, url, {}, [&](WebsocketCallbackType type, std::string_view text) {
        if (type == WebsocketCallbackType::Error) {
            std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
            std::abort();
        }
        onReport(*session, type, text);
    });
    session->start();
    context.run();
}

// The receiving end: the session takes and reports every frame.
void receiveBySession(const std::string& url)
{
    int messages = 0;
    runSession(url, [&](WebsocketSession& session, WebsocketCallbackType type, std::string_view text) {
        if (type == WebsocketCallbackType::Message) {
            benchmark::DoNotOptimize(text.data());
            if (++messages == FrameCount)
                session.close();
        }
    });
}

void receiveByRawSocket(const tcp::endpoint& server, size_t size)
{
    asio::io_context context;
    tcp::socket socket(context);
    socket.connect(server);
    asio::write(socket, asio::buffer(std::string_view("GET / HTTP/1.1\r\n\r\n")));
    std::string buffer(64 * 1024, '\0');
    size_t received = 0;
    std::function<void(const std::error_code&, size_t)> onRead = [&](const std::error_code& error, size_t n) {
        received += n;
        if (!error && received < size)
            socket.async_read_some(asio::buffer(buffer), onRead);
    };
    socket.async_read_some(asio::buffer(buffer), onRead);
    context.run();
}

void BM_SessionReceivesFramesAgainstRawSocket(benchmark::State& state)
{
    const std::string stream = frameStream();
    Peer feeder(true, stream, 0);
    Peer rawFeeder(false, stream, 0);
    const std::string url = fmt::format("ws://127.0.0.1:{}/", feeder.port());
    const tcp::endpoint raw(asio::ip::address_v4::loopback(), rawFeeder.port());
    pairedrounds::run(state, [&] { receiveByRawSocket(raw, stream.size()); }, [&] { receiveBySession(url); });
    state.SetItemsProcessed(state.iterations() * FrameCount);
}
BENCHMARK(BM_SessionReceivesFramesAgainstRawSocket)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);

// Sent masked, each its own frame: 6 header bytes before the payload.
constexpr size_t SentFrameSize = PayloadSize + 6;

void sendBySession(const std::string& url, const std::string& payload)
{
    // The peer leaves once every frame has arrived, which ends the session.
    runSession(url, [&](WebsocketSession& session, WebsocketCallbackType type, std::string_view) {
        if (type == WebsocketCallbackType::Open) {
            for (int i = 0; i < FrameCount; ++i)
                session.send(payload);
        }
    });
}

void sendByRawSocket(const tcp::endpoint& server, const std::string& bytes)
{
    asio::io_context context;
    tcp::socket socket(context);
    socket.connect(server);
    asio::write(socket, asio::buffer(std::string_view("GET / HTTP/1.1\r\n\r\n")));
    asio::async_write(socket, asio::buffer(bytes), [](const std::error_code&, size_t) {});
    context.run();
    // Until the peer has it all.
    char rest[16];
    std::error_code ended;
    socket.read_some(asio::buffer(rest), ended);
}

void BM_SessionSendsFramesAgainstRawSocket(benchmark::State& state)
{
    Peer sink(true, {}, FrameCount * SentFrameSize);
    Peer rawSink(false, {}, FrameCount * SentFrameSize);
    const std::string url = fmt::format("ws://127.0.0.1:{}/", sink.port());
    const tcp::endpoint raw(asio::ip::address_v4::loopback(), rawSink.port());
    const std::string payload(PayloadSize, 'p');
    const std::string bytes(FrameCount * SentFrameSize, 'p');
    pairedrounds::run(state, [&] { sendByRawSocket(raw, bytes); }, [&] { sendBySession(url, payload); });
    state.SetItemsProcessed(state.iterations() * FrameCount);
}
BENCHMARK(BM_SessionSendsFramesAgainstRawSocket)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);

// Decoding alone against copying the same bytes once.
void BM_TakeFramesAgainstCopy(benchmark::State& state)
{
    const std::string stream = frameStream();
    std::string copy(stream.size(), '\0');
    pairedrounds::run(
        state,
        [&] {
            std::memcpy(copy.data(), stream.data(), stream.size());
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
        },
        [&] {
            copy = stream;
            size_t at = 0;
            while (std::optional<websocket::FrameView> frame = websocket::takeFrameInPlace(copy.data() + at, copy.size() - at)) {
                benchmark::DoNotOptimize(frame->payload.data());
                at += frame->size;
            }
        });
    state.SetItemsProcessed(state.iterations() * FrameCount);
}
BENCHMARK(BM_TakeFramesAgainstCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
