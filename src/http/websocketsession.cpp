/*
 * Runs one client WebSocket connection as a chain of asio handlers: resolve, connect, TLS
 * handshake where needed, upgrade request and answer, then a read loop beside a chain of writes.
 * Pending operations hold a shared_ptr to the session, which keeps it alive until their handlers
 * have run. Received bytes gather in one buffer and are handled there frame by frame, while
 * outgoing frames gather behind the write under way. The callback may close the session from
 * inside a report, so code that goes on after one tests m_closing again. There is no lock: calls
 * and handlers must share one thread.
 */
#include "http/websocketsession.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <optional>
#include <string_view>
#include <utility>

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read_until.hpp>
#include <asio/ssl.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>
#include <fmt/format.h>
#include <openssl/ssl.h>

#include "core/logger.h"
#include "http/tlsclientcontext.h"
#include "http/websocketframe.h"
#include "http/websockethandshake.h"
#include "stdext/net.h"

namespace {

using asio::ip::tcp;
using TlsStream = asio::ssl::stream<tcp::socket>;

// Cap of the buffer that collects the upgrade answer; reaching it without a blank line fails the
// session.
constexpr size_t MaxHeaderSize = 64 * 1024;
constexpr size_t ReadChunk = 64 * 1024;
const std::string OpenText = "code::websocket_open";
const std::string CloseText = "close_code::normal";

// The handlers are made with shared_from_this, so a shared_ptr must own the session before start
// is called; create sees to that.
class Session final : public WebsocketSession, public std::enable_shared_from_this<Session>
{
public:
    Session(asio::io_context& context, std::string url, WebsocketOptions options, WebsocketCallback callback)
        : m_url(std::move(url)), m_options(options), m_callback(std::move(callback)), m_timer(context),
          m_resolver(context), m_socket(context)
    {}

    void start() override;
    void send(std::string_view message, uint8_t firstByte) override;
    void holdReading(bool held) override;
    void close() override;
    void abort() override;

private:
    // With TLS the connected socket is the one inside m_tls, and m_socket has only lent its
    // executor; socket options, connect and close must go through here.
    tcp::socket& lowestLayer() { return m_tls ? m_tls->next_layer() : m_socket; }

    // Runs `operation` with the active stream: TLS or the plain socket.
    template<typename Operation>
    void withStream(Operation&& operation)
    {
        if (m_tls)
            operation(*m_tls);
        else
            operation(m_socket);
    }

    void onResolve(const std::error_code& error, const tcp::resolver::results_type& endpoints);
    void onConnect();
    void onRequestSent(const std::error_code& error);
    void onHeader(const std::error_code& error, size_t length);
    void continueReading();
    void startRead();
    void onRead(std::error_code error);
    void takeFrames();
    void queueFrame(std::string_view payload, uint8_t firstByte);
    void startWrite();
    void onWrite(const std::error_code& error);
    void shutdownTransport();

    void armTimer();
    void cancelTimer();
    void onTimeout();
    void fail(const std::string& message);
    void closeSocket();
    void report(WebsocketCallbackType type, std::string_view text) { m_callback(type, text); }

    std::string m_url;
    WebsocketOptions m_options;
    WebsocketCallback m_callback;
    asio::steady_timer m_timer;
    uint64_t m_timerGeneration{0};
    tcp::resolver m_resolver;
    tcp::socket m_socket;
    // Declared before the stream built on it, so the stream is destroyed first.
    std::unique_ptr<asio::ssl::context> m_tlsContext;
    std::unique_ptr<TlsStream> m_tls;
    // m_request must stay unchanged until its write ends, since asio only views the bytes; m_key
    // is kept to check the answer.
    std::string m_host, m_port, m_path, m_key, m_request;
    // Received bytes not yet taken as frames, the upgrade answer first; once
    // open, the first m_received bytes (the rest is room for reads).
    std::string m_buffer;
    size_t m_received{0};
    // Messages sent before the session is open, each with its first byte.
    std::deque<std::pair<std::string, uint8_t>> m_pending;
    // Frames waiting for the write under way to end, back to back, and that
    // write's bytes, each the first bytes of its buffer; the two buffers
    // trade places, so they keep their room and frames are written in place.
    std::string m_outgoing;
    // Also the amount that send compares with maxSendQueue.
    size_t m_outgoingUsed{0};
    // Viewed by asio while m_writeBusy is set, so it must not be resized or refilled until
    // onWrite.
    std::string m_writing;
    size_t m_writingUsed{0};
    bool m_writeBusy{false};
    bool m_readHeld{false};
    // A read that the hold kept from starting.
    bool m_readWaiting{false};
    bool m_open{false};
    // Set once by an error, a time-out or a close: nothing more is read,
    // sent or reported.
    bool m_closing{false};
};

bool isIpAddress(const std::string& host)
{
    std::error_code error;
    asio::ip::make_address(host, error);
    return !error;
}

// A peer that ends the connection: TCP's end of stream, or TLS cut short.
bool isEndOfStream(const std::error_code& error)
{
    return error == asio::error::eof || error == asio::ssl::error::stream_truncated;
}

void Session::start()
{
    const stdext::ParsedUrl parts = stdext::parse_url(m_url);
    if (parts.domain.empty()) {
        // The callback runs inside start here, before any asynchronous step has begun.
        fail(fmt::format("WebsocketSession unable to resolve {}: not a WebSocket URL", m_url));
        return;
    }
    m_host = parts.domain;
    m_port = parts.port;
    m_path = parts.query;
    m_key = websocket::makeKey();
    m_request = websocket::buildUpgradeRequest(m_host, m_port, m_path, m_key);

    if (parts.protocol == "wss" || m_port == "443") {
        try {
            m_tlsContext = makeTlsClientContext();
            m_tls = std::make_unique<TlsStream>(m_socket.get_executor(), *m_tlsContext);
        } catch (const std::system_error& e) {
            fail(fmt::format("WebsocketSession unable to handshake {}: context: {}", m_url, e.what()));
            return;
        }
    }

    // The whole way to the open session, name lookup included, runs under the time-out.
    armTimer();
    // address_configured leaves out address families this machine has no address for, which saves
    // connection attempts that could not succeed.
    m_resolver.async_resolve(m_host, m_port, tcp::resolver::address_configured,
                             [self = shared_from_this()](const std::error_code& error,
                                                         const tcp::resolver::results_type& endpoints) {
                                 self->onResolve(error, endpoints);
                             });
}

void Session::onResolve(const std::error_code& error, const tcp::resolver::results_type& endpoints)
{
    // The handler still runs after a close or time-out cancelled the lookup; the end is already
    // reported by then.
    if (m_closing)
        return;
    if (error) {
        fail(fmt::format("WebsocketSession unable to resolve {}: {}", m_url, error.message()));
        return;
    }
    // Tries the endpoints in turn until one connects; all attempts share the time-out armed in
    // start.
    asio::async_connect(lowestLayer(), endpoints,
                        [self = shared_from_this()](const std::error_code& connectError, const tcp::endpoint&) {
                            if (self->m_closing)
                                return;
                            if (connectError)
                                self->fail(fmt::format("WebsocketSession unable to resolve {}: {}", self->m_url,
                                                       connectError.message()));
                            else
                                self->onConnect();
                        });
}

void Session::onConnect()
{
    // Messages are small and go out as they are sent: none waits for the
    // acknowledgement of the one before.
    std::error_code ignored;
    lowestLayer().set_option(tcp::no_delay(true), ignored);
    // Captures a bare this: the plain path calls it at once, and the handshake handler that copies
    // it holds self beside it.
    const auto sendRequest = [this] {
        withStream([this](auto& stream) {
            asio::async_write(stream, asio::buffer(m_request),
                              [self = shared_from_this()](const std::error_code& error, size_t) {
                                  self->onRequestSent(error);
                              });
        });
    };
    if (!m_tls) {
        sendRequest();
        return;
    }
    // Server name indication carries host names, not literal addresses, so an IP host is left out.
    if (!isIpAddress(m_host))
        SSL_set_tlsext_host_name(m_tls->native_handle(), m_host.c_str());
    // Must be set before the handshake, which calls it to match the certificate against the host.
    m_tls->set_verify_callback(asio::ssl::host_name_verification(m_host));
    m_tls->async_handshake(asio::ssl::stream_base::client,
                           [self = shared_from_this(), sendRequest](const std::error_code& error) {
                               if (self->m_closing)
                                   return;
                               if (error)
                                   self->fail(fmt::format("WebsocketSession unable to handshake {}: {}", self->m_url,
                                                          error.message()));
                               else
                                   sendRequest();
                           });
}

void Session::onRequestSent(const std::error_code& error)
{
    if (m_closing)
        return;
    if (error) {
        fail(fmt::format("WebsocketSession error on sending request {}: {}", m_url, error.message()));
        return;
    }
    withStream([this](auto& stream) {
        // The read may take in bytes beyond the blank line. `length` counts up to and including
        // that line, and onHeader keeps the rest.
        asio::async_read_until(stream, asio::dynamic_buffer(m_buffer, MaxHeaderSize), "\r\n\r\n",
                               [self = shared_from_this()](const std::error_code& readError, size_t length) {
                                   self->onHeader(readError, length);
                               });
    });
}

void Session::onHeader(const std::error_code& error, size_t length)
{
    if (m_closing)
        return;
    // What async_read_until gives when the buffer reaches its cap without the delimiter.
    if (error == asio::error::not_found) {
        fail(fmt::format("WebsocketSession error receiving header {}: no end of the header in {} bytes", m_url,
                         MaxHeaderSize));
        return;
    }
    if (error) {
        fail(fmt::format("WebsocketSession error receiving header {}: {}", m_url, error.message()));
        return;
    }
    const std::string refusal = websocket::checkUpgradeResponse(std::string_view(m_buffer).substr(0, length), m_key);
    if (!refusal.empty()) {
        fail(fmt::format("WebsocketSession error receiving header {}: {}", m_url, refusal));
        return;
    }
    // Bytes behind the blank line are the first of the frame stream.
    m_buffer.erase(0, length);
    // From here on the string's size is mere room and m_received counts the bytes: an answer of
    // 150 bytes with 6 more behind it leaves m_received at 6.
    m_received = m_buffer.size();

    // Must be set before the loop below, whose send would otherwise put each message back into
    // m_pending without end.
    m_open = true;
    cancelTimer();
    report(WebsocketCallbackType::Open, OpenText);
    while (!m_pending.empty() && !m_closing) {
        const auto [message, firstByte] = std::move(m_pending.front());
        m_pending.pop_front();
        send(message, firstByte);
    }
    if (m_closing)
        return;
    // Frames that came along with the answer are handled before the next read, which might wait
    // long for further bytes.
    takeFrames();
    if (!m_closing)
        continueReading();
}

void Session::continueReading()
{
    // A hold does not stop a read under way: its frames are still reported, then the loop parks
    // here until holdReading(false).
    if (m_readHeld)
        m_readWaiting = true;
    else
        startRead();
}

void Session::holdReading(bool held)
{
    m_readHeld = held;
    // Only a parked loop is restarted. Otherwise a read may be under way, and a second one would
    // land in the same bytes.
    if (held || !m_readWaiting || m_closing)
        return;
    m_readWaiting = false;
    startRead();
}

void Session::startRead()
{
    // Reads land behind the bytes kept, so each byte is copied once; the
    // buffer only grows, so no read clears its room first.
    if (m_buffer.size() < m_received + ReadChunk)
        m_buffer.resize(m_received + ReadChunk);
    withStream([this](auto& stream) {
        // The pointer stays valid because m_buffer is not resized again until this read's handler
        // has run.
        stream.async_read_some(asio::buffer(m_buffer.data() + m_received, ReadChunk),
                               [self = shared_from_this()](const std::error_code& error, size_t length) {
                                   // Counted before onRead, since takeFrames looks no further than
                                   // m_received.
                                   self->m_received += length;
                                   self->onRead(error);
                               });
    });
}

void Session::onRead(std::error_code error)
{
    // An aborted read, or one on a socket no longer connected, ends the loop without a report.
    if (m_closing || error == asio::error::operation_aborted || error == asio::error::not_connected)
        return;
    const bool ended = isEndOfStream(error);
    if (error && !ended) {
        fail(fmt::format("WebsocketSession unable to on_read {}: {}", m_url, error.message()));
        return;
    }
    takeFrames();
    if (m_closing)
        return;
    if (ended) {
        // The peer left without a close frame: the session ends normally.
        m_closing = true;
        report(WebsocketCallbackType::Close, CloseText);
        closeSocket();
        return;
    }
    continueReading();
}

void Session::takeFrames()
{
    // Offset of the first byte not yet taken. With 10 bytes received and frames of 4 and 5 bytes
    // at the front, it ends at 9; the last byte moves to the front and m_received becomes 1.
    size_t taken = 0;
    while (!m_closing) {
        char* const rest = m_buffer.data() + taken;
        const size_t restSize = m_received - taken;
        const std::optional<websocket::FrameHeader> header = websocket::readFrameHeader(std::string_view(rest, restSize));
        if (!header)
            break;
        // Judged by the declared length, before the payload has arrived, so the buffer does not
        // grow to gather an oversized frame.
        if (header->payloadLength > m_options.maxFramePayload) {
            fail(fmt::format("WebsocketSession unable to on_read {}: a frame of {} bytes exceeds the limit of {} bytes",
                             m_url, header->payloadLength, m_options.maxFramePayload));
            return;
        }
        // Unmasked where it lies: each payload reaches the report uncopied.
        const std::optional<websocket::FrameView> frame = websocket::takeFrameInPlace(rest, restSize, *header);
        // The payload is still arriving. Nothing has been unmasked yet, so the same header can be
        // read again after the next read.
        if (!frame)
            break;
        // The payload may now be unmasked in place, so the frame must be stepped over and not
        // taken twice.
        taken += frame->size;
        switch (frame->opcode) {
        case websocket::OpcodeClose:
            // Sets m_closing, which ends the loop: frames behind a close frame are not reported.
            close();
            break;
        case websocket::OpcodePing:
            // The pong carries the ping's payload back; it is copied into the outgoing buffer
            // before send returns.
            send(frame->payload, websocket::FinalPong);
            break;
        // The opcode is not passed on: text, binary and continuation frames are each reported as a
        // Message of their own.
        case websocket::OpcodeContinuation:
        case websocket::OpcodeText:
        case websocket::OpcodeBinary:
            if (!frame->payload.empty())
                report(WebsocketCallbackType::Message, frame->payload);
            break;
        // Pongs and unknown opcodes are skipped; their bytes are already counted in `taken`.
        default:
            break;
        }
    }
    // One move per read, however many frames it brought: the part of a frame
    // still arriving goes to the front.
    std::memmove(m_buffer.data(), m_buffer.data() + taken, m_received - taken);
    m_received -= taken;
}

void Session::send(std::string_view message, uint8_t firstByte)
{
    if (m_closing)
        return;
    if (!m_open) {
        // Copied, since the caller's text need not outlive this call.
        m_pending.emplace_back(std::string(message), firstByte);
        return;
    }
    if (!lowestLayer().is_open()) {
        fail(fmt::format("WebsocketSession attempted to send on closed socket {}", m_url));
        return;
    }
    // Tested before the frame is added, so the queue may pass the limit by one frame: with a limit
    // of 100, a frame is accepted while 100 bytes wait and fails the session at 101. Bytes of the
    // write under way do not count.
    if (m_outgoingUsed > m_options.maxSendQueue) {
        fail(fmt::format("WebsocketSession unable to on_write {}: more than {} bytes wait to be sent", m_url,
                         m_options.maxSendQueue));
        return;
    }
    queueFrame(message, firstByte ? firstByte : websocket::FinalText);
}

void Session::queueFrame(std::string_view payload, uint8_t firstByte)
{
    // An upper bound, reserved before the real size is known: a 5-byte payload reserves 19 bytes,
    // and its masked frame takes 11. The cursor moves on by the real size.
    const size_t room = websocket::maxFrameSize(payload.size());
    if (m_outgoing.size() < m_outgoingUsed + room)
        m_outgoing.resize(std::max(m_outgoing.size() * 2, m_outgoingUsed + room));
    m_outgoingUsed += websocket::writeFrame(m_outgoing.data() + m_outgoingUsed, payload, firstByte);
    // A stream allows one async_write at a time. While one is under way the frame just waits, and
    // onWrite sends it.
    if (!m_writeBusy)
        startWrite();
}

void Session::startWrite()
{
    // Everything queued goes out in one write, frame after frame, so a burst
    // of messages costs a few system calls instead of one each.
    m_writing.swap(m_outgoing);
    // The swap exchanges whole strings, so the used count has to move along; the bytes behind it
    // are old content that must not be sent.
    m_writingUsed = m_outgoingUsed;
    m_outgoingUsed = 0;
    m_writeBusy = true;
    withStream([this](auto& stream) {
        asio::async_write(stream, asio::buffer(m_writing.data(), m_writingUsed),
                          [self = shared_from_this()](const std::error_code& error, size_t) { self->onWrite(error); });
    });
}

void Session::onWrite(const std::error_code& error)
{
    // After a close the end is already reported, so a failed write only drops the socket.
    // m_writeBusy stays set, so no further write starts.
    if (error) {
        if (m_closing)
            closeSocket();
        else
            fail(fmt::format("WebsocketSession unable to on_write {}: {}", m_url, error.message()));
        return;
    }
    m_writeBusy = false;
    // While closing, the timer armed by close must run on, as it bounds the rest of the shutdown.
    if (!m_closing) {
        if (m_options.timeoutOnReadWrite)
            armTimer();
        else
            cancelTimer();
    }
    // The order matters: queued bytes, the close frame last among them, go out before the
    // transport is shut down.
    if (m_outgoingUsed > 0)
        startWrite();
    else if (m_closing)
        shutdownTransport();
}

void Session::close()
{
    if (m_closing)
        return;
    // Set before the report, so a callback that calls close or send again returns at once and
    // Close is not reported twice.
    m_closing = true;
    report(WebsocketCallbackType::Close, CloseText);
    // Before the upgrade is granted no frame may be sent, so the connection is simply dropped.
    if (!m_open || !lowestLayer().is_open()) {
        closeSocket();
        return;
    }
    // The close frame goes out behind the frames already queued; the
    // connection is shut down once the queue is empty, and at the latest
    // when the time-out ends.
    armTimer();
    // Calls queueFrame directly because send refuses everything once m_closing is set; for the
    // same reason nothing can queue behind this frame.
    queueFrame({}, websocket::FinalClose);
}

void Session::abort()
{
    if (!m_closing) {
        m_closing = true;
        report(WebsocketCallbackType::Close, CloseText);
    }
    // Runs even when a close is already under way, cutting short its wait for the queue.
    closeSocket();
}

void Session::shutdownTransport()
{
    if (!m_tls) {
        std::error_code ignored;
        m_socket.shutdown(tcp::socket::shutdown_both, ignored);
        closeSocket();
        return;
    }
    // Sends TLS's closing alert and waits for the peer's. The result is ignored, since the socket
    // is closed either way.
    m_tls->async_shutdown([self = shared_from_this()](const std::error_code&) { self->closeSocket(); });
}

void Session::armTimer()
{
    // Arming twice gives the waits numbers 1 and 2; if the first handler still runs, it finds 2
    // and returns.
    const uint64_t generation = ++m_timerGeneration;
    m_timer.expires_after(std::chrono::seconds(m_options.timeoutSeconds));
    m_timer.async_wait([self = shared_from_this(), generation](const std::error_code& error) {
        // A wait cancelled or re-armed since, even one already due, does nothing.
        if (!error && generation == self->m_timerGeneration)
            self->onTimeout();
    });
}

void Session::cancelTimer()
{
    // Cancelling cannot call back a handler already queued as expired; raising the number makes
    // that one return without effect.
    ++m_timerGeneration;
    m_timer.cancel();
}

void Session::onTimeout()
{
    if (m_closing) {
        // The close did not finish in time: drop the connection.
        closeSocket();
        return;
    }
    const std::string text = std::error_code().message();
    g_logger.error("WebsocketSession ontimeout {}", text);
    m_closing = true;
    report(WebsocketCallbackType::Error, "close_code::ontimeout " + text);
    closeSocket();
}

void Session::fail(const std::string& message)
{
    // The first failure wins: later ones, often caused by the closed socket, are neither logged
    // nor reported.
    if (m_closing)
        return;
    g_logger.error("WebsocketSession error {}", message);
    m_closing = true;
    // The callback runs before fail returns, so a caller of send may get the Error report inside
    // its own call.
    report(WebsocketCallbackType::Error, "close_code::error " + message);
    closeSocket();
}

void Session::closeSocket()
{
    // Ends the pending wait, lookup and socket operations, whose handlers then release their hold
    // on the session. May run more than once.
    cancelTimer();
    m_resolver.cancel();
    std::error_code ignored;
    lowestLayer().close(ignored);
}

} // namespace

std::shared_ptr<WebsocketSession> WebsocketSession::create(asio::io_context& context, std::string url,
                                                           WebsocketOptions options, WebsocketCallback callback)
{
    // Only builds the object; no network work happens until start.
    return std::make_shared<Session>(context, std::move(url), options, std::move(callback));
}
