/*
 * Runs one HTTP exchange as a chain of asynchronous steps: resolve, connect, TLS handshake where
 * needed, send, header, body. Each handler holds a shared pointer to the session and returns at
 * once when m_done is set, so an ended session ignores what still completes. Errors, time-outs and
 * close go through fail, a complete body through onResponse, and both meet in finish, which makes
 * the final report. The handlers share their buffers and flags without a lock, so start, close and
 * the context must run on one thread.
 */
#include "http/httpsession.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>

#include <asio/connect.hpp>
#include <fmt/format.h>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read_until.hpp>
#include <asio/ssl.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/mman.h>

#include "core/clock.h"
#include "core/logger.h"
#include "http/tlsclientcontext.h"

namespace {

using asio::ip::tcp;
using TlsStream = asio::ssl::stream<tcp::socket>;

// Bytes asked of each body read; the buffer grows by as much.
constexpr size_t ReadChunk = 64 * 1024;
// A header that has not ended by then is refused.
constexpr size_t MaxHeaderSize = 64 * 1024;
// A declared length reserves the buffer up to this much at once.
constexpr size_t MaxReservation = 128u * 1024 * 1024;
// The size of the system's large pages where they are on offer.
constexpr uintptr_t LargePage = 2u << 20;

// A declared body is written once into memory the system has not handed out
// yet: backed by large pages, it costs a fault every 2 MiB instead of every
// 4 KiB. Only the whole large pages inside the buffer are asked for.
void adviseLargePages(std::string& buffer)
{
    // Rounds the start up and the end down to 2 MiB. A buffer from 3 MiB to 9 MiB gives the range
    // 4 to 8; one from 3 to 3.5 MiB gives 4 and 2, so nothing is asked for. The call is a hint,
    // and its result does not matter.
    const uintptr_t begin = reinterpret_cast<uintptr_t>(buffer.data());
    const uintptr_t first = (begin + LargePage - 1) & ~(LargePage - 1);
    const uintptr_t last = (begin + buffer.capacity()) & ~(LargePage - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

bool isEndOfStream(const asio::error_code& error)
{
    // A server that closes without a TLS close-notify ends the stream too;
    // a declared length still catches a body cut short.
    return error == asio::error::eof || error == asio::ssl::error::stream_truncated;
}

class AsioHttpSession final : public HttpSession, public std::enable_shared_from_this<AsioHttpSession>
{
public:
    // m_nextTick starts at the present time, so the first body read after this millisecond already
    // makes a progress report.
    AsioHttpSession(asio::io_context& context, HttpSessionOptions options, HttpResultPtr result, Callback callback) :
        m_options(std::move(options)), m_result(std::move(result)), m_callback(std::move(callback)), m_socket(context),
        m_resolver(context), m_timer(context), m_nextTick(Clock::realMillis())
    {}

    void start() override
    {
        // A failure to set up TLS has already made the final report when makeTlsStream returns
        // false, so nothing may be started after it.
        m_target = parseHttpTarget(m_options.url);
        if (m_target.tls && !makeTlsStream())
            return;
        // This one period covers resolving and connecting together; the handshake, the sending and
        // the wait for the header each arm a new one.
        armTimer();
        m_request = buildHttpRequest(m_target, {m_options.userAgent, m_options.customHeaders, m_result->postData, m_options.isJson});
        m_resolver.async_resolve(m_target.host, m_target.port,
                                 [self = shared_from_this()](const asio::error_code& error, const tcp::resolver::results_type& endpoints) {
                                     self->onResolve(error, endpoints);
                                 });
    }

    void close() override
    {
        // Closing an ended session does nothing, so a late cancel cannot produce a second final
        // report.
        if (m_done)
            return;
        // Set before fail, because fail calls the callback before it returns and the report must
        // already show the cancel.
        m_result->canceled = true;
        g_logger.error("HttpSession close");
        fail("HttpSession canceled " + m_options.url);
    }

private:
    bool makeTlsStream()
    {
        try {
            m_tlsContext = makeTlsClientContext();
            // The stream gets a socket of its own; m_socket then stays unopened. Code that needs
            // the connection must therefore go through tcpSocket or withStream.
            m_tlsStream.emplace(m_socket.get_executor(), *m_tlsContext);
            m_tlsStream->set_verify_callback(asio::ssl::host_name_verification(m_target.host));
            return true;
        } catch (const std::exception& e) {
            fail("HttpSession unable to handshake " + m_options.url + ": " + e.what());
            return false;
        }
    }

    tcp::socket& tcpSocket() { return m_tlsStream ? m_tlsStream->next_layer() : m_socket; }

    // Runs `step` with the stream the request travels on.
    template<typename Step>
    void withStream(Step&& step)
    {
        if (m_tlsStream)
            step(*m_tlsStream);
        else
            step(m_socket);
    }

    void onResolve(const asio::error_code& error, const tcp::resolver::results_type& endpoints)
    {
        if (m_done)
            return;
        if (error) {
            fail("HttpSession unable to resolve " + m_options.url + ": " + error.message());
            return;
        }
        // Takes the first IPv4 address, else the first of any family; a successful resolve has at
        // least one. Only this address is tried, so a failed connect ends the request even if
        // others were listed.
        auto chosen = std::find_if(endpoints.begin(), endpoints.end(), [](const auto& entry) { return entry.endpoint().address().is_v4(); });
        if (chosen == endpoints.end())
            chosen = endpoints.begin();
        g_logger.debug("Attempting connection to: {}:{}", m_target.host, m_target.port);
        tcpSocket().async_connect(chosen->endpoint(), [self = shared_from_this()](const asio::error_code& connectError) {
            self->onConnect(connectError);
        });
    }

    void onConnect(const asio::error_code& error)
    {
        if (m_done)
            return;
        if (error) {
            g_logger.error("TCP connection failed: {}", error.message());
            fail("HttpSession unable to connect " + m_options.url + ": " + error.message());
            return;
        }
        g_logger.debug("TCP connection established to: {}:{}", m_target.host, m_target.port);
        if (!m_tlsStream) {
            g_logger.debug("HTTP connection (non-SSL), proceeding with request");
            sendRequest();
            return;
        }
        g_logger.debug("Starting SSL handshake...");
        // The server name travels in the client's first handshake message, so it must be set
        // before async_handshake. A server with several hosts picks its certificate by it.
        if (!SSL_set_tlsext_host_name(m_tlsStream->native_handle(), m_target.host.c_str())) {
            const std::string reason = asio::error_code(static_cast<int>(ERR_get_error()), asio::error::get_ssl_category()).message();
            g_logger.error("Failed to set SNI hostname: {}", reason);
            fail("HttpSession on SSL_set_tlsext_host_name unable to handshake " + m_options.url + ": " + reason);
            return;
        }
        g_logger.debug("SNI hostname set to: {}", m_target.host);
        m_tlsStream->async_handshake(asio::ssl::stream_base::client, [self = shared_from_this()](const asio::error_code& handshakeError) {
            self->onHandshake(handshakeError);
        });
        armTimer();
    }

    void onHandshake(const asio::error_code& error)
    {
        if (m_done)
            return;
        if (error) {
            g_logger.error("SSL handshake failed: {} (category: {})", error.message(), error.category().name());
            fail("HttpSession unable to handshake " + m_options.url + ": " + error.message());
            return;
        }
        g_logger.debug("SSL handshake completed successfully");
        sendRequest();
    }

    void sendRequest()
    {
        g_logger.debug("Sending HTTP request to: {}:{}", m_target.host, m_target.port);
        g_logger.debug("Request headers: {}", std::string_view(m_request).substr(0, 200));
        withStream([this](auto& stream) {
            // asio keeps only a view of the text, so m_request is a member and must not change
            // until the write completes; the captured pointer keeps it alive that long.
            asio::async_write(stream, asio::buffer(m_request), [self = shared_from_this()](const asio::error_code& error, size_t) {
                self->onRequestSent(error);
            });
        });
        armTimer();
    }

    void onRequestSent(const asio::error_code& error)
    {
        if (m_done)
            return;
        if (error) {
            g_logger.error("Failed to send HTTP request: {}", error.message());
            fail("HttpSession error on sending request " + m_options.url + ": " + error.message());
            return;
        }
        g_logger.debug("HTTP request sent successfully, waiting for response...");
        withStream([this](auto& stream) {
            // The read may take in more than the header, and what follows the blank line stays in
            // m_readBuffer as the start of the body. If 64 KiB hold no blank line, the read ends
            // with not_found.
            asio::async_read_until(stream, asio::dynamic_buffer(m_readBuffer, MaxHeaderSize), "\r\n\r\n",
                                   [self = shared_from_this()](const asio::error_code& readError, size_t headerSize) {
                                       self->onHeader(readError, headerSize);
                                   });
        });
        armTimer();
    }

    void onHeader(const asio::error_code& error, size_t headerSize)
    {
        if (m_done)
            return;
        if (error == asio::error::not_found) {
            fail(fmt::format("HttpSession error receiving header {}: no end of the header in {} bytes", m_options.url, MaxHeaderSize));
            return;
        }
        if (error) {
            if (m_tlsStream)
                g_logger.error("Failed to read HTTP headers: {}", error.message());
            fail("HttpSession error receiving header " + m_options.url + ": " + error.message());
            return;
        }
        // headerSize includes the blank line. If 900 bytes arrived and the header takes 300, the
        // erase leaves the first 600 bytes of the body at the front of the buffer.
        const std::string header = m_readBuffer.substr(0, headerSize);
        m_readBuffer.erase(0, headerSize);
        const std::optional<int> declared = declaredContentLength(header);
        // Kept apart from contentLength, which serves the progress display and may be reduced
        // below; the end of the body is judged by this full length.
        m_declaredLength = declared;

        if (m_tlsStream) {
            g_logger.debug("HTTP headers received ({} bytes)", headerSize);
            if (declared) {
                m_result->contentLength = *declared;
                g_logger.debug("Content-Length: {}", *declared);
            } else {
                if (header.find("Transfer-Encoding: chunked") != std::string::npos)
                    g_logger.debug("Server using chunked transfer encoding");
                else
                    g_logger.warning("No Content-Length or Transfer-Encoding found in headers");
                m_result->contentLength = 0;
            }
        } else if (declared) {
            // What came with the header no longer counts as expected.
            m_result->contentLength = *declared - static_cast<int>(std::min<size_t>(m_readBuffer.size(), *declared));
        } else if (m_options.requireContentLength) {
            fail("HttpSession error receiving header " + m_options.url + ": " + "Content-Length not found");
            return;
        }
        // Refuses a get or post before any memory is reserved for it. A download with a declared
        // length is exempt, as that length is its own bound.
        if (declared && !m_options.declaredLengthBounds && static_cast<size_t>(*declared) > m_options.maxBodySize) {
            fail(fmt::format("HttpSession error receiving header {}: Content-Length {} exceeds the limit of {} bytes",
                             m_options.url, *declared, m_options.maxBodySize));
            return;
        }
        // Room for the whole body and the last read's slack, so the buffer never moves.
        if (declared) {
            // The extra 64 KiB matter because readBody grows the buffer by a whole chunk before
            // each read, even when one byte is left. The cap keeps a header from reserving more
            // than 128 MiB; longer bodies grow in readBody.
            m_readBuffer.reserve(std::min<size_t>(static_cast<size_t>(*declared) + ReadChunk, MaxReservation));
            adviseLargePages(m_readBuffer);
        }
        // The body may have come whole with the header, or be declared as 0 bytes; another read
        // would then wait for data that need not come.
        if (!bodyEnded())
            readBody();
    }

    // Ends the request once the declared body is complete (what came behind
    // it is dropped) and refuses a body over its limit; true when either
    // ended the session.
    bool bodyEnded()
    {
        // Tested before the limit, so that surplus bytes behind a complete body are cut off and
        // not counted against it.
        if (m_declaredLength && m_readBuffer.size() >= static_cast<size_t>(*m_declaredLength)) {
            m_readBuffer.resize(static_cast<size_t>(*m_declaredLength));
            onResponse();
            return true;
        }
        // A body of exactly maxBodySize passes; one byte more fails. Without a declared length
        // this is the only bound on what a server can send, for downloads too.
        if (!(m_declaredLength && m_options.declaredLengthBounds) && m_readBuffer.size() > m_options.maxBodySize) {
            fail(fmt::format("HttpSession unable to on_read {}: the body exceeds the limit of {} bytes", m_options.url,
                             m_options.maxBodySize));
            return true;
        }
        return false;
    }

    void readBody()
    {
        const size_t kept = m_readBuffer.size();
        // Doubling keeps the number of moves small for a body of unknown length: a full 1 MiB
        // buffer grows to 2 MiB, not by 64 KiB at a time.
        if (m_readBuffer.capacity() < kept + ReadChunk)
            m_readBuffer.reserve(std::max(kept + ReadChunk, m_readBuffer.capacity() * 2));
        // The read writes straight into the string, so the string must already have that size.
        // Until the handler runs, the tail is filler, and the buffer must be neither moved nor
        // resized.
        m_readBuffer.resize(kept + ReadChunk);
        withStream([this, kept](auto& stream) {
            stream.async_read_some(asio::buffer(m_readBuffer.data() + kept, ReadChunk),
                                   [self = shared_from_this(), kept](const asio::error_code& error, size_t bytes) {
                                       // Cuts the filler off first: bodyEnded and onResponse
                                       // compare the buffer's size with the declared length and
                                       // would take unread space for body bytes.
                                       self->m_readBuffer.resize(kept + bytes);
                                       self->onBodyRead(error, bytes);
                                   });
        });
    }

    void onBodyRead(const asio::error_code& error, size_t bytes)
    {
        if (m_done)
            return;
        // Only the end of the stream ends a body; a reset or any other
        // failure loses the request.
        if (error && !isEndOfStream(error)) {
            fail("HttpSession unable to on_read " + m_options.url + ": " + error.message());
            return;
        }
        // An end of stream that arrives with bytes does not end the body here; those bytes are
        // counted and the next read reports the end with none.
        if (bytes == 0) {
            onResponse();
            return;
        }

        m_totalRead += static_cast<int64_t>(bytes);
        m_readSinceTick += static_cast<int64_t>(bytes);
        const int64_t now = Clock::realMillis();
        if (now > m_nextTick) {
            // m_nextTick lies 100 ms after the last report, so the divisor is the time since that
            // report. Last report at 1000, next tick 1100, now 1150: 150 ms, and 300000 bytes give
            // a speed of 2000. It cannot be zero, as now is past the tick.
            m_result->speed = static_cast<int>(m_readSinceTick / (now - m_nextTick + 100));
            // A body longer than its declared length stays at 100.
            if (m_result->contentLength > 0)
                m_result->progress = static_cast<int>(std::min(static_cast<double>(m_totalRead) / m_result->contentLength * 100.0, 100.0));
            else
                m_result->progress = static_cast<int>(std::min<int64_t>(m_totalRead / 1024, 100));
            m_nextTick = now + 100;
            m_readSinceTick = 0;
            m_callback(m_result);
        }

        // Ends on the declared length without waiting for the server to close the connection.
        if (bodyEnded())
            return;
        // Without timeoutOnReadWrite the timer stops after the first body bytes, and from then on
        // a silent server is waited for until it closes or the request is cancelled. With it, each
        // read gets a full period.
        if (m_options.timeoutOnReadWrite)
            armTimer();
        else
            cancelTimer();
        readBody();
    }

    void onResponse()
    {
        cancelTimer();
        // Reached when the stream ended early: 700 of 1000 declared bytes are an error, and
        // response stays empty. Without a declared length the end of the stream counts as the end
        // of the body.
        if (m_declaredLength && m_readBuffer.size() < static_cast<size_t>(*m_declaredLength)) {
            fail(fmt::format("HttpSession unable to on_read {}: body truncated, {} of {} bytes received", m_options.url,
                             m_readBuffer.size(), *m_declaredLength));
            return;
        }
        if (m_result->response.empty())
            m_result->response = std::move(m_readBuffer);
        else
            m_result->response.append(m_readBuffer);
        // A moved-from string has no promised content, and after an append the memory would stay
        // held; assigning a new one settles both.
        m_readBuffer = std::string();
        g_logger.debug("HTTP response received ({} bytes): {}", m_result->response.size(), std::string_view(m_result->response).substr(0, 200));
        finish();
    }

    // Acts only on a session that has not ended, so the first error is the one reported.
    void fail(const std::string& message)
    {
        if (m_done)
            return;
        g_logger.error("{}", message);
        m_result->error = message;
        finish();
    }

    // The one final report; what is still pending completes with an error
    // and is ignored.
    void finish()
    {
        // Set first, so that handlers woken by the cancels and the close below find the session
        // ended. The callback comes last, when error, finished and the socket are in their final
        // state; it runs inside the call that ended the session, so callers must not go on with
        // the request afterwards.
        m_done = true;
        m_result->finished = true;
        cancelTimer();
        m_resolver.cancel();
        asio::error_code ignored;
        tcpSocket().close(ignored);
        m_callback(m_result);
    }

    void armTimer()
    {
        // cancel cannot call back a handler that is already queued without an error. A wait armed
        // as generation 3 finds 4 after a cancel or a new arming and does nothing.
        const unsigned generation = ++m_timerGeneration;
        // A negative time-out counts as 0 and expires as soon as the context gets to it.
        const auto seconds = std::chrono::seconds(std::max(m_options.timeoutSeconds, 0));
        m_timer.expires_after(seconds);
        m_timer.async_wait([self = shared_from_this(), generation](const asio::error_code& error) {
            // A wait that was replaced or cancelled, even one already due, does nothing.
            if (!error && generation == self->m_timerGeneration)
                self->onTimeout();
        });
    }

    void cancelTimer()
    {
        ++m_timerGeneration;
        m_timer.cancel();
    }

    void onTimeout()
    {
        if (m_done)
            return;
        g_logger.error("HttpSession timeout after {} seconds", m_options.timeoutSeconds);
        fail("HttpSession timeout after " + std::to_string(m_options.timeoutSeconds) + " seconds");
    }

    HttpSessionOptions m_options;
    HttpResultPtr m_result;
    Callback m_callback;
    tcp::socket m_socket;
    tcp::resolver m_resolver;
    asio::steady_timer m_timer;
    // Declared before m_tlsStream, so the stream that uses the context is destroyed first.
    std::unique_ptr<asio::ssl::context> m_tlsContext;
    std::optional<TlsStream> m_tlsStream;
    HttpTarget m_target;
    std::string m_request;
    std::string m_readBuffer;
    // Empty means the body runs to the end of the stream; 0 means a body that is complete at once.
    // The two must not be merged.
    std::optional<int> m_declaredLength;
    int64_t m_totalRead{0};
    int64_t m_readSinceTick{0};
    int64_t m_nextTick;
    unsigned m_timerGeneration{0};
    bool m_done{false};
};

} // namespace

std::shared_ptr<HttpSession> HttpSession::create(asio::io_context& context, HttpSessionOptions options, HttpResultPtr result,
                                                 Callback callback)
{
    // enable_shared_from_this needs the object to be owned by a shared pointer before start runs,
    // hence make_shared. Nothing is sent until the caller calls start, and the caller must hold
    // the pointer until then.
    return std::make_shared<AsioHttpSession>(context, std::move(options), std::move(result), std::move(callback));
}
