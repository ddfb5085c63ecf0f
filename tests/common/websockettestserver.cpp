/*
 * Runs a blocking WebSocket server on one thread: it accepts a loopback connection, does the TLS
 * handshake when an identity was given, and hands a Peer to the test's callback until that
 * returns. A Peer gathers what it reads in one buffer, from which requests and frames are cut. The
 * socket being served is shared with the destructor under a mutex, so that the destructor can shut
 * it down before it joins the thread.
 */
#include "common/websockettestserver.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <type_traits>

#include <asio/ip/tcp.hpp>
#include <asio/ssl.hpp>
#include <asio/write.hpp>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>

#include "http/websockethandshake.h"

namespace {

using asio::ip::tcp;

// For plain connections the stream and the socket are the same object; for TLS the stream wraps
// the socket. Both are held by reference and must outlive the peer.
template<typename Stream>
class Peer final : public WebsocketTestPeer
{
public:
    explicit Peer(Stream& stream, tcp::socket& socket) : m_stream(stream), m_socket(socket) {}

    std::string readRequest() override
    {
        size_t end;
        while ((end = m_buffer.find("\r\n\r\n")) == std::string::npos)
            if (!readSome())
                return {};
        std::string request = m_buffer.substr(0, end + 4);
        // Bytes that came after the blank line stay in the buffer, where readFrame() finds them.
        m_buffer.erase(0, end + 4);
        return request;
    }

    void write(std::string_view bytes) override
    {
        // A failed write is not reported; a client that has left shows up at the next read.
        std::error_code ignored;
        asio::write(m_stream, asio::buffer(bytes.data(), bytes.size()), ignored);
    }

    std::optional<websocket::Frame> readFrame() override
    {
        for (;;) {
            if (std::optional<websocket::Frame> frame = websocket::takeFrame(m_buffer)) {
                m_buffer.erase(0, frame->size);
                return frame;
            }
            if (!readSome())
                return std::nullopt;
        }
    }

    bool waitForEnd() override
    {
        // Discards whatever still arrives. The loop ends on any read failure, but only an ended
        // connection sets m_ended, so a client that stays connected and silent gives false. Each
        // chunk received starts a new ten-second limit.
        while (readSome())
            m_buffer.clear();
        return m_ended;
    }

    void closeConnection() override
    {
        std::error_code ignored;
        m_socket.shutdown(tcp::socket::shutdown_both, ignored);
        m_socket.close(ignored);
    }

    std::string serverName() const override
    {
        if constexpr (std::is_same_v<Stream, tcp::socket>) {
            return {};
        } else {
            // OpenSSL returns null when the client sent no server name.
            const char* name = SSL_get_servername(m_stream.native_handle(), TLSEXT_NAMETYPE_host_name);
            return name ? name : "";
        }
    }

private:
    // Every wait is bounded, so a client that stops talking fails the test
    // instead of hanging it. The read is tried before any wait: a TLS stream
    // may already hold bytes it took from the socket, which a poll of the
    // socket does not see.
    bool readSome()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        char chunk[4096];
        std::error_code error;
        size_t length = 0;
        std::error_code ignored;
        // Non-blocking, so that a read without data returns would_block and the wait can be left
        // to poll, which takes a time limit.
        m_socket.non_blocking(true, ignored);
        for (;;) {
            length = m_stream.read_some(asio::buffer(chunk), error);
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (error != asio::error::would_block || left.count() <= 0)
                break;
            // The result of poll is not needed: after data, a hang-up or a timeout the loop reads
            // again, and that read and the deadline decide.
            pollfd entry{m_socket.native_handle(), POLLIN, 0};
            ::poll(&entry, 1, static_cast<int>(left.count()));
        }
        // Writes expect a blocking socket; asio::write would otherwise stop with would_block once
        // the send buffer is full.
        m_socket.non_blocking(false, ignored);
        m_buffer.append(chunk, length);
        // An orderly end gives eof, a TCP end without the TLS closing message gives
        // stream_truncated, and an abort gives connection_reset. A timeout leaves would_block,
        // which is a failed read but not an end.
        if (error == asio::error::eof || error == asio::ssl::error::stream_truncated ||
            error == asio::error::connection_reset)
            m_ended = true;
        return !error;
    }

    Stream& m_stream;
    tcp::socket& m_socket;
    std::string m_buffer;
    bool m_ended{false};
};

} // namespace

std::string WebsocketTestPeer::acceptUpgrade()
{
    const std::string request = readRequest();
    const std::string keyName = "Sec-WebSocket-Key: ";
    const size_t start = request.find(keyName) + keyName.size();
    const std::string key = request.substr(start, request.find("\r\n", start) - start);
    write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
          "Sec-WebSocket-Accept: " + websocket::acceptFor(key) + "\r\n\r\n");
    return request;
}

// The length takes one of three forms, big-endian where it has several bytes: 5 is the single byte
// 5; 300 is 126, then 0x01 0x2C; 65536 is 127, then eight bytes, 00 00 00 00 00 01 00 00. The top
// bit of the length byte, the mask flag, stays clear.
std::string WebsocketTestPeer::frame(uint8_t firstByte, std::string_view payload)
{
    std::string out(1, static_cast<char>(firstByte));
    const uint64_t length = payload.size();
    if (length < 126) {
        out.push_back(static_cast<char>(length));
    } else if (length <= 0xFFFF) {
        out.push_back(126);
        out.push_back(static_cast<char>(length >> 8));
        out.push_back(static_cast<char>(length & 0xFF));
    } else {
        out.push_back(127);
        for (int shift = 56; shift >= 0; shift -= 8)
            out.push_back(static_cast<char>((length >> shift) & 0xFF));
    }
    out.append(payload);
    return out;
}

struct WebsocketTestServer::Impl
{
    asio::io_context context;
    // Port 0 lets the system choose a free port, which port() reads back. The acceptor listens
    // from construction on, so a client may connect before the thread reaches accept.
    tcp::acceptor acceptor{context, tcp::endpoint(asio::ip::address_v4::loopback(), 0)};
    std::optional<asio::ssl::context> tls;
    std::atomic<bool> stopping{false};
    std::mutex socketMutex;
    // Points at a socket on the server thread's stack, or is null between connections; read and
    // written under socketMutex.
    tcp::socket* current{nullptr};
    std::thread thread;

    void serveConnections(const Serve& serve)
    {
        while (!stopping) {
            tcp::socket socket(context);
            std::error_code error;
            acceptor.accept(socket, error);
            if (error || stopping)
                return;
            if (tls) {
                asio::ssl::stream<tcp::socket&> stream(socket, *tls);
                // Tracked before the handshake, so that the destructor can also end a handshake
                // the client has stalled.
                track(&socket);
                stream.handshake(asio::ssl::stream_base::server, error);
                if (!error) {
                    Peer<asio::ssl::stream<tcp::socket&>> peer(stream, socket);
                    serve(peer);
                }
            } else {
                track(&socket);
                Peer<tcp::socket> peer(socket, socket);
                serve(peer);
            }
            // Must come before the socket goes out of scope, or the destructor could reach a
            // destroyed socket.
            track(nullptr);
        }
    }

    void track(tcp::socket* socket)
    {
        std::lock_guard lock(socketMutex);
        current = socket;
    }
};

WebsocketTestServer::WebsocketTestServer(Serve serve, const TlsIdentity* tls) : m_impl(std::make_unique<Impl>())
{
    if (tls) {
        m_impl->tls.emplace(asio::ssl::context::tls_server);
        m_impl->tls->use_certificate_chain(asio::buffer(tls->certificatePem));
        m_impl->tls->use_private_key(asio::buffer(tls->privateKeyPem), asio::ssl::context::pem);
    }
    // Started last, because the thread reads the TLS context set up above. It holds a plain
    // pointer to Impl, which stays valid because the destructor joins the thread before m_impl is
    // released.
    m_impl->thread = std::thread([impl = m_impl.get(), serve = std::move(serve)] { impl->serveConnections(serve); });
}

WebsocketTestServer::~WebsocketTestServer()
{
    // Set before the shutdowns, so that the thread finds it true when accept returns and leaves
    // its loop.
    m_impl->stopping = true;
    {
        // Unblocks the server thread wherever it waits: in accept or on a peer.
        std::lock_guard lock(m_impl->socketMutex);
        // Shut down rather than closed: blocked calls return, while the descriptor still belongs
        // to the server thread.
        if (m_impl->current)
            ::shutdown(m_impl->current->native_handle(), SHUT_RDWR);
    }
    ::shutdown(m_impl->acceptor.native_handle(), SHUT_RDWR);
    m_impl->thread.join();
}

uint16_t WebsocketTestServer::port() const
{
    return m_impl->acceptor.local_endpoint().port();
}
