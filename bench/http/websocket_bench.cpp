// 100,000 small frames through one WebSocket session over loopback, against
// the same bytes read from a plain TCP socket: the ratio is what framing,
// unmasking and reporting cost on top of the transfer. Decoding alone is
// measured against copying the same bytes once.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>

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

// Serves the stream to each connection, after granting the upgrade when asked.
class Feeder
{
public:
    explicit Feeder(bool upgrade)
        : m_upgrade(upgrade), m_stream(frameStream()), m_thread([this] { serve(); })
    {}
    ~Feeder()
    {
        m_stopping = true;
        // Wakes the accept with a connection of our own.
        tcp::socket wake(m_context);
        std::error_code ignored;
        wake.connect(m_acceptor.local_endpoint(), ignored);
        m_thread.join();
    }
    uint16_t port() const { return m_acceptor.local_endpoint().port(); }
    size_t size() const { return m_stream.size(); }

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
            asio::read_until(socket, asio::dynamic_buffer(request), "\r\n\r\n", error);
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
            // Until the client leaves.
            char sink[4096];
            while (!error)
                socket.read_some(asio::buffer(sink), error);
        }
    }

    bool m_upgrade;
    std::string m_stream;
    asio::io_context m_context;
    tcp::acceptor m_acceptor{m_context, tcp::endpoint(asio::ip::address_v4::loopback(), 0)};
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

void SessionReceivesFrames(benchmark::State& state)
{
    Feeder feeder(true);
    const std::string url = fmt::format("ws://127.0.0.1:{}/", feeder.port());
    for (auto _ : state) {
        asio::io_context context;
        int messages = 0;
        WebsocketSessionPtr session;
        session = WebsocketSession::create(context, url, {}, [&](WebsocketCallbackType type, const std::string& text) {
            if (type == WebsocketCallbackType::Message) {
                benchmark::DoNotOptimize(text.data());
                if (++messages == FrameCount)
                    session->close();
            } else if (type == WebsocketCallbackType::Error) {
                state.SkipWithError(text.c_str());
            }
        });
        session->start();
        context.run();
        session.reset();
    }
    state.SetItemsProcessed(state.iterations() * FrameCount);
}
BENCHMARK(SessionReceivesFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

void RawSocketReceivesTheSameBytes(benchmark::State& state)
{
    Feeder feeder(false);
    const tcp::endpoint server(asio::ip::address_v4::loopback(), feeder.port());
    for (auto _ : state) {
        asio::io_context context;
        tcp::socket socket(context);
        socket.connect(server);
        asio::write(socket, asio::buffer(std::string_view("GET / HTTP/1.1\r\n\r\n")));
        std::string buffer(64 * 1024, '\0');
        size_t received = 0;
        std::function<void(const std::error_code&, size_t)> onRead = [&](const std::error_code& error, size_t n) {
            received += n;
            if (!error && received < feeder.size())
                socket.async_read_some(asio::buffer(buffer), onRead);
        };
        socket.async_read_some(asio::buffer(buffer), onRead);
        context.run();
        socket.close();
    }
    state.SetItemsProcessed(state.iterations() * FrameCount);
}
BENCHMARK(RawSocketReceivesTheSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

void TakeFrames(benchmark::State& state)
{
    const std::string stream = frameStream();
    for (auto _ : state) {
        std::string_view rest(stream);
        while (std::optional<websocket::Frame> frame = websocket::takeFrame(rest)) {
            benchmark::DoNotOptimize(frame->payload.data());
            rest.remove_prefix(frame->size);
        }
    }
    state.SetItemsProcessed(state.iterations() * FrameCount);
}
BENCHMARK(TakeFrames)->Unit(benchmark::kMillisecond);

void CopyTheSameBytes(benchmark::State& state)
{
    const std::string stream = frameStream();
    std::string copy(stream.size(), '\0');
    for (auto _ : state) {
        std::memcpy(copy.data(), stream.data(), stream.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * FrameCount);
}
BENCHMARK(CopyTheSameBytes)->Unit(benchmark::kMillisecond);

} // namespace
