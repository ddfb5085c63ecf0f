// 100,000 small frames each way through one open WebSocket session over
// loopback, against the same bytes over a plain TCP socket in the same
// rounds: the ratio is what framing, masking and reporting cost on top of
// the transfer. Both connections stay open from round to round, so the
// rounds time the frames, not the connection set-up.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/read_until.hpp>
#include <asio/write.hpp>
#include <fmt/format.h>

#include "common/pairedrounds.h"
#include "http/websocketframe.h"
#include "http/websockethandshake.h"
#include "http/websocketsession.h"

namespace {

using asio::ip::tcp;

constexpr int FrameCount = 100000;
constexpr size_t PayloadSize = 16;
// Sent masked, each its own frame: 6 header bytes before the payload.
constexpr size_t SentFrameSize = PayloadSize + 6;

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

[[noreturn]] void failed(std::string_view why)
{
    std::fprintf(stderr, "%.*s\n", static_cast<int>(why.size()), why.data());
    std::abort();
}

// The far end of one connection, on a thread of its own: after granting the
// upgrade when asked, each round it reads `expected` bytes and answers with
// `answer`, until the client leaves.
class Peer
{
public:
    Peer(bool upgrade, size_t expected, std::string answer)
        : m_upgrade(upgrade), m_expected(expected), m_answer(std::move(answer)), m_thread([this] { serve(); })
    {}
    ~Peer() { m_thread.join(); }
    uint16_t port() const { return m_acceptor.local_endpoint().port(); }

private:
    void serve()
    {
        tcp::socket socket(m_context);
        m_acceptor.accept(socket);
        std::error_code error;
        std::string request;
        const size_t header = asio::read_until(socket, asio::dynamic_buffer(request), "\r\n\r\n", error);
        if (error)
            return;
        if (m_upgrade) {
            const size_t start = request.find("Sec-WebSocket-Key: ") + 19;
            const std::string key = request.substr(start, request.find("\r\n", start) - start);
            asio::write(socket, asio::buffer("HTTP/1.1 101 Switching Protocols\r\nSec-WebSocket-Accept: " + websocket::acceptFor(key) + "\r\n\r\n"),
                        error);
        }
        std::string sink(64 * 1024, '\0');
        // Bytes read behind the request count for the first round.
        size_t received = request.size() - header;
        while (!error) {
            while (!error && received < m_expected)
                received += socket.read_some(asio::buffer(sink), error);
            received -= m_expected;
            asio::write(socket, asio::buffer(m_answer), error);
        }
    }

    bool m_upgrade;
    size_t m_expected;
    std::string m_answer;
    asio::io_context m_context;
    tcp::acceptor m_acceptor{m_context, tcp::endpoint(asio::ip::address_v4::loopback(), 0)};
    std::thread m_thread;
};

// A session kept open over the rounds; `onMessage` sees each message.
class OpenSession
{
public:
    explicit OpenSession(uint16_t port)
    {
        m_session = WebsocketSession::create(m_context, fmt::format("ws://127.0.0.1:{}/", port), {},
                                             [this](WebsocketCallbackType type, std::string_view text) {
                                                 if (type == WebsocketCallbackType::Error)
                                                     failed(text);
                                                 if (type == WebsocketCallbackType::Open)
                                                     m_open = true;
                                                 if (type == WebsocketCallbackType::Message) {
                                                     benchmark::DoNotOptimize(text.data());
                                                     ++m_messages;
                                                 }
                                             });
        m_session->start();
        runUntil([this] { return m_open; });
    }
    ~OpenSession()
    {
        m_session->abort();
        m_session.reset();
        m_context.run();
    }

    WebsocketSession& session() { return *m_session; }
    // Runs the session's work until `messages` more have been reported.
    void awaitMessages(int messages)
    {
        const int target = m_messages + messages;
        runUntil([&] { return m_messages >= target; });
    }

private:
    template<typename Condition>
    void runUntil(Condition done)
    {
        while (!done())
            m_context.run_one();
    }

    asio::io_context m_context;
    WebsocketSessionPtr m_session;
    bool m_open{false};
    int m_messages{0};
};

// A plain socket kept open over the rounds.
class OpenSocket
{
public:
    explicit OpenSocket(uint16_t port) : m_socket(m_context)
    {
        m_socket.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
        asio::write(m_socket, asio::buffer(std::string_view("GET / HTTP/1.1\r\n\r\n")));
    }
    tcp::socket& socket() { return m_socket; }

private:
    asio::io_context m_context;
    tcp::socket m_socket;
};

void BM_SessionReceivesFramesAgainstRawSocket(benchmark::State& state)
{
    const std::string stream = frameStream();
    // A round asks with one frame (the session's, masked) or one byte.
    Peer feeder(true, 6 + 2, stream);
    Peer rawFeeder(false, 1, stream);
    OpenSession client(feeder.port());
    OpenSocket raw(rawFeeder.port());
    std::string buffer(64 * 1024, '\0');
    pairedrounds::run(
        state,
        [&] {
            asio::write(raw.socket(), asio::buffer(std::string_view("g")));
            for (size_t received = 0; received < stream.size();)
                received += raw.socket().read_some(asio::buffer(buffer));
        },
        [&] {
            client.session().send("go");
            client.awaitMessages(FrameCount);
        });
    state.SetItemsProcessed(state.iterations() * FrameCount);
}
BENCHMARK(BM_SessionReceivesFramesAgainstRawSocket)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60);

void BM_SessionSendsFramesAgainstRawSocket(benchmark::State& state)
{
    // The peer answers once it has every frame of the round.
    Peer sink(true, FrameCount * SentFrameSize, std::string("\x81\x02ok", 4));
    Peer rawSink(false, FrameCount * SentFrameSize, "k");
    OpenSession client(sink.port());
    OpenSocket raw(rawSink.port());
    const std::string payload(PayloadSize, 'p');
    const std::string bytes(FrameCount * SentFrameSize, 'p');
    pairedrounds::run(
        state,
        [&] {
            asio::write(raw.socket(), asio::buffer(bytes));
            char answer = 0;
            asio::read(raw.socket(), asio::buffer(&answer, 1));
        },
        [&] {
            for (int i = 0; i < FrameCount; ++i)
                client.session().send(payload);
            client.awaitMessages(1);
        });
    state.SetItemsProcessed(state.iterations() * FrameCount);
}
BENCHMARK(BM_SessionSendsFramesAgainstRawSocket)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60);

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
            std::memcpy(copy.data(), stream.data(), stream.size());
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
