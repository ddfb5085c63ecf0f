/*
 * Drives TCP connections with asynchronous asio calls whose handlers run while the shared context
 * is polled. connect() resolves, connects and then runs its callback; the three reads share
 * startRead(), and writes gather in a buffer that internalWrite() sends. A pending handler holds a
 * shared pointer to its connection, so the object outlives its operations. Resolve, connect, read
 * and write each arm a timer: completion cancels it, and expiry goes to handleError(), which
 * reports the error and then closes. Their handlers take operation_aborted as the sign of a cancel
 * and stay silent.
 */
#include "net/connection.h"

#include <algorithm>
#include <exception>
#include <ostream>
#include <vector>

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/read.hpp>
#include <asio/read_until.hpp>
#include <asio/steady_timer.hpp>
#include <asio/streambuf.hpp>
#include <asio/write.hpp>

#include "core/clock.h"
#include "core/global.h"
#include "core/logger.h"
#include "core/stats.h"
#include "net/pollhandoff.h"
#include "net/serveracceptor.h"

namespace {

using OutputBuffer = std::shared_ptr<asio::streambuf>;

// Only the logic thread touches these: it alone runs the context.
Global<asio::io_context> s_context;
// Emptied buffers that finished writes give back and write() takes again before it allocates a new
// one.
std::vector<OutputBuffer> s_outputPool;
// Read when an operation arms its timer, so a change leaves the timers already running as they
// are.
std::chrono::milliseconds s_timeout = Connection::DefaultTimeout;

enum ReadKind { ReadExactly, ReadUntil, ReadSome };

}

struct Connection::Impl
{
    Impl() : readTimer(s_context.object), writeTimer(s_context.object), delayedWriteTimer(s_context.object),
             resolver(s_context.object), socket(s_context.object), input(MaxReadSize) {}

    ConnectCallback connectCallback;
    ErrorCallback errorCallback;
    // Shared by resolve, connect and read: arming it for one of them cancels the wait of the one
    // before.
    asio::steady_timer readTimer;
    asio::steady_timer writeTimer;
    // Expires at once, but its handler waits for the context to run, which lets several writes
    // gather first.
    asio::steady_timer delayedWriteTimer;
    asio::ip::tcp::resolver resolver;
    asio::ip::tcp::socket socket;
    // Set while bytes wait to be sent: either the delayed timer or the completion of the running
    // write will pick them up.
    OutputBuffer pendingOutput;
    asio::streambuf input;
    // The bytes handed to the running receive callback: consumed after it,
    // or first thing when it starts the next read.
    size_t delivered{0};
    // An async write is under way: the next one starts from its completion,
    // as two at once would mix their bytes on the socket.
    bool writing{false};
    bool connected{false};
    bool connecting{false};
    // The last error handled; it survives close() and is cleared by the next connect().
    std::error_code error;
    // Set by the handlers of connect, accept and read; writes do not move it.
    int64_t lastActivity{Clock::realMicros()};
};

Connection::Connection() : m_impl(std::make_unique<Impl>()) {}

Connection::~Connection()
{
    // Handlers hold the connection, so none is pending any more.
    std::error_code ignored;
    // The overload with an error code, as a throw from a destructor would end the program.
    m_impl->socket.close(ignored);
}

void Connection::poll()
{
    AutoStat stat(1, "PollConnection");
    asio::io_context& context = s_context.object;
    // A context that ran out of work counts as stopped, and without the restart poll() would
    // return at once without running anything.
    context.restart();
    // A handler's exception ends poll(); the rest run in the next round.
    for (;;) {
        try {
            pollhandoff::runHanded();
            context.poll();
            return;
        } catch (const std::exception& e) {
            g_logger.error("connection handler failed: {}", e.what());
        }
    }
}

void Connection::terminate()
{
    s_context.object.stop();
    pollhandoff::clear();
    s_outputPool.clear();
}

asio::io_context& Connection::getService()
{
    return s_context.object;
}

void Connection::setTimeout(std::chrono::milliseconds timeout)
{
    s_timeout = timeout;
}

// Resolve and connect each get the full time-out, so with the default of 30 s a connect may take
// up to 60 s before it fails.
void Connection::connect(const std::string& host, uint16_t port, ConnectCallback connectCallback)
{
    Impl& impl = *m_impl;
    impl.connected = false;
    impl.connecting = true;
    impl.error.clear();
    impl.connectCallback = std::move(connectCallback);

    auto self = std::static_pointer_cast<Connection>(asLuaObject());
    // Cancelling or re-arming the timer also runs this handler, with operation_aborted; only a
    // real expiry may fail the connection.
    auto onTimeout = [self](const std::error_code& error) {
        if (error != asio::error::operation_aborted)
            self->handleError(asio::error::timed_out);
    };
    impl.resolver.async_resolve(host, std::to_string(port), asio::ip::tcp::resolver::address_configured,
        [self, onTimeout](const std::error_code& error, const asio::ip::tcp::resolver::results_type& results) {
            Impl& impl = *self->m_impl;
            // Ends the wait for the resolve; the same timer is armed again below for the connect
            // itself.
            impl.readTimer.cancel();
            if (error == asio::error::operation_aborted)
                return;
            if (error) {
                self->handleError(error);
                return;
            }
            // The first address only: the others are not tried.
            const asio::ip::tcp::endpoint endpoint = results.begin()->endpoint();
            impl.socket.async_connect(endpoint, [self](const std::error_code& error) {
                Impl& impl = *self->m_impl;
                impl.readTimer.cancel();
                impl.lastActivity = Clock::realMicros();
                if (error == asio::error::operation_aborted)
                    return;
                if (error) {
                    // The connecting flag is still set here, so handleError() also closes the
                    // socket.
                    self->handleError(error);
                    impl.connecting = false;
                    return;
                }
                // Set before the callback runs, as write() and the reads return at once on a
                // connection that is not connected.
                impl.connected = true;
                // A peer gone already is an error of the connect, not of the poll.
                std::error_code optionError;
                // Small writes leave without waiting for earlier ones to be acknowledged; the
                // gathering is done by write() instead.
                impl.socket.set_option(asio::ip::tcp::no_delay(true), optionError);
                if (optionError) {
                    self->handleError(optionError);
                    return;
                }
                // A copy: the callback may close the connection, which drops it.
                if (const ConnectCallback callback = impl.connectCallback)
                    callback();
                // Cleared after the callback, which therefore sees both isConnected() and
                // isConnecting() as true.
                impl.connecting = false;
            });
            impl.readTimer.expires_after(s_timeout);
            impl.readTimer.async_wait(onTimeout);
        });
    impl.readTimer.expires_after(s_timeout);
    impl.readTimer.async_wait(onTimeout);
}

// Arms no timer and does not use handleError(): the outcome goes to `done` alone, after the flags
// are set, so that on success it can read or write at once.
void Connection::accept(ServerAcceptor& acceptor, ErrorCallback done)
{
    m_impl->connecting = true;
    auto self = std::static_pointer_cast<Connection>(asLuaObject());
    acceptor.acceptor.async_accept(m_impl->socket, [self, done = std::move(done)](const std::error_code& error) {
        Impl& impl = *self->m_impl;
        if (!error) {
            impl.connected = true;
            impl.connecting = false;
            impl.lastActivity = Clock::realMicros();
        }
        done(error);
    });
}

void Connection::close()
{
    Impl& impl = *m_impl;
    // What was written before the close still leaves, as far as the socket
    // takes it at once: a peer that reads nothing must not hold the thread.
    if (impl.connected && !impl.error && impl.pendingOutput) {
        std::error_code ignored;
        // Makes the blocking write below fail with an error instead of waiting when the socket's
        // send buffer is full.
        impl.socket.non_blocking(true, ignored);
        asio::write(impl.socket, impl.pendingOutput->data(), ignored);
        impl.pendingOutput.reset();
    }
    if (!impl.connected && !impl.connecting)
        return;

    // The flags fall before the cancels: a handler that was already queued with success can no
    // longer be cancelled and has to see that the connection is closed.
    impl.connected = false;
    impl.connecting = false;
    // Dropping the callbacks frees what they captured. An error callback must therefore be set
    // again before the connection is reused.
    impl.connectCallback = nullptr;
    impl.errorCallback = nullptr;
    impl.resolver.cancel();
    impl.readTimer.cancel();
    impl.writeTimer.cancel();
    impl.delayedWriteTimer.cancel();
    if (impl.socket.is_open()) {
        std::error_code ignored;
        impl.socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        impl.socket.close();
    }
}

// Copies the bytes, so the caller may reuse its memory at once; without a connection they are
// dropped. The first write takes a buffer and arms the timer, later ones only append: writes of
// 10, 20 and 30 bytes in one callback leave as one of 60.
void Connection::write(const uint8_t* bytes, size_t size)
{
    Impl& impl = *m_impl;
    if (!impl.connected)
        return;
    if (!impl.pendingOutput) {
        if (s_outputPool.empty()) {
            impl.pendingOutput = std::make_shared<asio::streambuf>();
        } else {
            impl.pendingOutput = std::move(s_outputPool.back());
            s_outputPool.pop_back();
        }
        auto self = std::static_pointer_cast<Connection>(asLuaObject());
        impl.delayedWriteTimer.expires_after(std::chrono::seconds(0));
        impl.delayedWriteTimer.async_wait([self](const std::error_code& error) {
            if (error != asio::error::operation_aborted && self->m_impl->connected)
                self->internalWrite();
        });
    }
    std::ostream(impl.pendingOutput.get()).write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

void Connection::internalWrite()
{
    Impl& impl = *m_impl;
    if (!impl.connected || !impl.pendingOutput || impl.writing)
        return;
    // Taken out of the member, so that write() fills another buffer while this one is being sent
    // and must not change.
    OutputBuffer output = std::move(impl.pendingOutput);
    auto self = std::static_pointer_cast<Connection>(asLuaObject());
    impl.writing = true;
    // The handler holds the buffer too, as asio does not copy the bytes and needs them until the
    // write completes.
    asio::async_write(impl.socket, output->data(), [self, output](const std::error_code& error, size_t) {
        Impl& impl = *self->m_impl;
        impl.writing = false;
        impl.writeTimer.cancel();
        if (error == asio::error::operation_aborted)
            return;
        // A pooled buffer has to be empty, or its old bytes would be sent again in front of the
        // next ones.
        output->consume(output->size());
        s_outputPool.push_back(output);
        if (impl.connected && error)
            self->handleError(error);
        else
            self->internalWrite();
    });
    impl.writeTimer.expires_after(s_timeout);
    impl.writeTimer.async_wait([self](const std::error_code& error) {
        if (error != asio::error::operation_aborted)
            self->handleError(asio::error::timed_out);
    });
}

void Connection::read(uint16_t bytes, RecvCallback callback)
{
    startRead(std::move(callback), ReadExactly, bytes, {});
}

void Connection::readUntil(const std::string& delimiter, RecvCallback callback)
{
    startRead(std::move(callback), ReadUntil, 0, delimiter);
}

void Connection::readSome(RecvCallback callback)
{
    startRead(std::move(callback), ReadSome, 0, {});
}

// The callback lives as long as its read: a protocol that holds the
// connection is not kept alive by a read that already completed.
void Connection::startRead(RecvCallback callback, int kind, size_t bytes, std::string delimiter)
{
    Impl& impl = *m_impl;
    if (!impl.connected)
        return;
    // A callback that starts the next read gives up its own bytes here, so it must have finished
    // with them. After a 2-byte header, read(100) drops those 2 bytes now, and the consume after
    // the callback then takes 0.
    impl.input.consume(impl.delivered);
    impl.delivered = 0;
    auto self = std::static_pointer_cast<Connection>(asLuaObject());
    auto onRecv = [self, callback = std::move(callback)](const std::error_code& error, size_t size) {
        Impl& impl = *self->m_impl;
        // Must come before the callback, which may start another read on the same timer; a later
        // cancel would take away that read's time-out.
        impl.readTimer.cancel();
        impl.lastActivity = Clock::realMicros();
        if (error == asio::error::operation_aborted)
            return;
        if (!impl.connected)
            return;
        // A size field holds 65,535: a full buffer fails as one without the delimiter.
        if (error || size > 0xFFFF) {
            self->handleError(error ? error : std::error_code(asio::error::not_found));
            return;
        }
        const auto* data = static_cast<const uint8_t*>(impl.input.data().data());
        // Recorded before the call, so that a read started inside the callback knows how much to
        // drop.
        impl.delivered = size;
        try {
            if (callback)
                callback(data, static_cast<uint16_t>(size));
        } catch (const std::exception& e) {
            // A failing callback does not close the connection: its bytes are consumed as usual
            // and the next read can go on.
            g_logger.error("failed to handle received data: {}", e.what());
        }
        impl.input.consume(impl.delivered);
        impl.delivered = 0;
    };

    switch (kind) {
        case ReadExactly: {
            // Bytes left from an earlier read come first: with 30 buffered and 100 wanted, 70 are
            // read from the socket, and the callback still gets 100.
            const size_t buffered = impl.input.size();
            if (buffered >= bytes)
                asio::post(s_context.object, [onRecv, bytes] { onRecv({}, bytes); });
            else
                asio::async_read(impl.socket, impl.input, asio::transfer_exactly(bytes - buffered),
                                 [onRecv, bytes](const std::error_code& error, size_t) { onRecv(error, bytes); });
            break;
        }
        case ReadUntil:
            // Searches the buffered bytes before it reads more. The size it reports ends with the
            // delimiter, even if further bytes arrived with it.
            asio::async_read_until(impl.socket, impl.input, delimiter, onRecv);
            break;
        default:
            if (impl.input.size() > 0) {
                // The buffer can hold 65,536 bytes, one more than a callback's size can tell; the
                // last one then waits for the next read.
                const size_t buffered = std::min<size_t>(impl.input.size(), 0xFFFF);
                // Posted rather than called, so that a callback never runs inside the read that
                // was asked for.
                asio::post(s_context.object, [onRecv, buffered] { onRecv({}, buffered); });
            } else {
                // Fits under the buffer's limit because this branch is taken only when the buffer
                // is empty.
                impl.socket.async_read_some(impl.input.prepare(0xFFFF),
                    [self, onRecv](const std::error_code& error, size_t size) {
                        // Prepared bytes become readable only by the commit, so it has to come
                        // before onRecv looks at them.
                        self->m_impl->input.commit(size);
                        onRecv(error, size);
                    });
            }
            break;
    }
    // Covers the read as a whole: bytes that arrive in part do not extend it.
    impl.readTimer.expires_after(s_timeout);
    impl.readTimer.async_wait([self](const std::error_code& error) {
        if (error != asio::error::operation_aborted)
            self->handleError(asio::error::timed_out);
    });
}

void Connection::handleError(const std::error_code& error)
{
    if (error == asio::error::operation_aborted)
        return;
    Impl& impl = *m_impl;
    // Stored first, so that the callback can query it and close() does not try to flush output to
    // a failed socket.
    impl.error = error;
    // A copy, as the callback may call close(), which clears the member while it runs. In that
    // case both flags are down and the close below is skipped.
    if (const ErrorCallback callback = impl.errorCallback)
        callback(error);
    if (impl.connected || impl.connecting)
        close();
}

void Connection::setErrorCallback(ErrorCallback errorCallback)
{
    m_impl->errorCallback = std::move(errorCallback);
}

uint32_t Connection::getIp()
{
    std::error_code error;
    const asio::ip::tcp::endpoint endpoint = m_impl->socket.remote_endpoint(error);
    if (error) {
        g_logger.error("Getting remote ip");
        return 0;
    }
    const asio::ip::address_v4::bytes_type bytes = endpoint.address().to_v4().to_bytes();
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

std::error_code Connection::getError() const
{
    return m_impl->error;
}

bool Connection::isConnected() const
{
    return m_impl->connected;
}

bool Connection::isConnecting() const
{
    return m_impl->connecting;
}

int64_t Connection::getLastActivity() const
{
    return m_impl->lastActivity;
}
