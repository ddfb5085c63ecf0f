#include "net/proxy.h"

#include <array>
#include <chrono>
#include <cstring>
#include <deque>
#include <optional>

#include <sys/socket.h>

#include <asio/connect.hpp>
#include <asio/error.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>

#include "net/proxymanager.h"
#include "net/proxythreadstate.h"
#include "net/proxywire.h"
#include "net/session.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// A check this close to a time-out counts it as passed.
constexpr std::chrono::milliseconds CheckMargin{50};
// The ping of a proxy that lost its connection.
constexpr uint32_t DisconnectedPing = 5000;
constexpr int SocketBufferSize = 65536;

int64_t millisSince(SteadyClock::time_point since)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - since).count();
}

} // namespace

struct Proxy::Impl
{
    explicit Impl(asio::io_context& context) : timer(context), socket(context), resolver(context) {}

    asio::steady_timer timer;
    asio::ip::tcp::socket socket;
    std::optional<asio::ip::tcp::resolver> resolver;
    // Room for the largest message: its length and a body of 65535 bytes.
    std::array<uint8_t, proxywire::LengthSize + 0xFFFF> buffer{};
    // Bytes read into the buffer's start and not yet taken as messages.
    size_t buffered{0};
    // The messages-in counter has counted the length at the buffer's start.
    bool lengthCounted{false};
    // Not empty while a write on the proxy thread is under way or posted:
    // what is sent meanwhile goes behind it. Under the send mutex.
    std::deque<Packet> sendQueue;
    bool pingPending{false};
    SteadyClock::time_point lastAction{SteadyClock::now()};
};

Proxy::Proxy(ProxyManager& manager, std::string host, uint16_t port, int priority)
    : m_manager(manager), m_impl(std::make_unique<Impl>(manager.context())), m_host(std::move(host)), m_port(port),
      m_priority(priority)
{}

Proxy::~Proxy() = default;

void Proxy::start()
{
    asio::post(m_manager.context(), [self = shared_from_this()] {
        self->m_manager.threadState().runningProxies.insert(self);
        self->check();
    });
}

void Proxy::terminate()
{
    if (m_terminated.exchange(true))
        return;
    asio::post(m_manager.context(), [self = shared_from_this()] {
        self->m_manager.threadState().runningProxies.erase(self);
        self->disconnect();
        self->m_impl->timer.cancel();
        if (self->m_impl->resolver)
            self->m_impl->resolver->cancel();
    });
}

void Proxy::check()
{
    if (m_terminated)
        return;
    const ProxyIntervals& intervals = m_manager.getIntervals();
    const auto elapsed = std::chrono::milliseconds(millisSince(m_impl->lastAction)) + CheckMargin;
    switch (m_state.load()) {
    case Disconnected:
        connect();
        break;
    case Connecting:
        if (elapsed > intervals.connectTimeout)
            disconnect();
        break;
    case Connected:
        if (m_impl->pingPending && elapsed > intervals.connectTimeout)
            disconnect();
        break;
    default:
        if (!m_impl->pingPending)
            ping();
        else if (elapsed > intervals.activeTimeout)
            disconnect();
        break;
    }
    waitForCheck();
}

void Proxy::waitForCheck()
{
    m_impl->timer.expires_after(m_manager.getIntervals().check);
    m_impl->timer.async_wait([self = shared_from_this()](const std::error_code& error) {
        if (!error)
            self->check();
    });
}

void Proxy::connect()
{
    Impl& impl = *m_impl;
    {
        std::lock_guard lock(m_sendMutex);
        impl.sendQueue.clear();
    }
    impl.pingPending = false;
    m_state = Connecting;
    ++m_connectAttempts;
    m_sessionCount = 0;
    impl.resolver.emplace(m_manager.context());
    impl.resolver->async_resolve(m_host, std::to_string(m_port),
                                 [self = shared_from_this()](const std::error_code& error,
                                                             const asio::ip::tcp::resolver::results_type& results) {
                                     std::string address;
                                     if (!error && !results.empty())
                                         address = results.begin()->endpoint().address().to_string();
                                     self->onResolve(error, address);
                                 });
}

void Proxy::onResolve(const std::error_code& error, const std::string& resolved)
{
    if (m_terminated)
        return;
    std::error_code parseError;
    asio::ip::address address;
    if (!error && !resolved.empty())
        address = asio::ip::make_address(resolved, parseError);
    else
        address = asio::ip::make_address_v4(m_host, parseError);
    if (parseError) {
        m_state = Disconnected;
        return;
    }
    {
        std::lock_guard lock(m_addressMutex);
        m_resolvedAddress = address.to_string();
    }
    Impl& impl = *m_impl;
    impl.socket = asio::ip::tcp::socket(m_manager.context());
    impl.lastAction = SteadyClock::now();
    impl.socket.async_connect(asio::ip::tcp::endpoint(address, m_port),
                              [self = shared_from_this()](const std::error_code& error) { self->onConnect(error); });
}

void Proxy::onConnect(const std::error_code& error)
{
    if (error || m_terminated) {
        if (!m_terminated)
            m_state = Disconnected;
        return;
    }
    std::error_code ignored;
    m_impl->socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    m_impl->socket.set_option(asio::socket_base::send_buffer_size(SocketBufferSize), ignored);
    m_impl->socket.set_option(asio::socket_base::receive_buffer_size(SocketBufferSize), ignored);
    {
        // What was sent while connecting belongs to no connection, and
        // would hold up everything behind it, this ping first.
        std::lock_guard lock(m_sendMutex);
        m_impl->sendQueue.clear();
        m_sendHandle = m_impl->socket.native_handle();
    }
    m_impl->buffered = 0;
    m_impl->lengthCounted = false;
    m_state = Connected;
    read();
    ping();
}

void Proxy::disconnect()
{
    {
        // A sending thread's write ends before the descriptor closes.
        std::lock_guard lock(m_sendMutex);
        m_sendHandle = -1;
    }
    std::error_code ignored;
    m_impl->socket.close(ignored);
    m_ping = DisconnectedPing;
    m_state = Disconnected;
}

void Proxy::read()
{
    Impl& impl = *m_impl;
    // As much as the socket holds: one read takes every message that
    // arrived, where two exact reads a message cost a third that finds
    // nothing.
    impl.socket.async_read_some(
        asio::buffer(impl.buffer.data() + impl.buffered, impl.buffer.size() - impl.buffered),
        [self = shared_from_this()](const std::error_code& error, size_t size) { self->onRead(error, size); });
}

void Proxy::onRead(const std::error_code& error, size_t size)
{
    if (error) {
        // A read the disconnect itself ended must not close the next socket.
        if (error != asio::error::operation_aborted)
            disconnect();
        return;
    }
    Impl& impl = *m_impl;
    impl.buffered += size;
    size_t start = 0;
    while (impl.buffered - start >= proxywire::LengthSize) {
        const uint16_t length = proxywire::readU16(impl.buffer.data() + start);
        if (!impl.lengthCounted) {
            impl.lengthCounted = true;
            if (!onHeader(length))
                return;
        }
        if (impl.buffered - start < proxywire::LengthSize + length)
            break;
        impl.lengthCounted = false;
        const uint8_t* body = impl.buffer.data() + start + proxywire::LengthSize;
        start += proxywire::LengthSize + length;
        if (!onPayload(body, length))
            return;
    }
    // The start of a message still coming moves to the buffer's start.
    impl.buffered -= start;
    if (start > 0 && impl.buffered > 0)
        std::memmove(impl.buffer.data(), impl.buffer.data() + start, impl.buffered);
    read();
}

bool Proxy::onHeader(uint16_t length)
{
    ++m_messagesIn;
    m_bytesIn += proxywire::LengthSize;
    if (length < proxywire::MinBodySize) {
        disconnect();
        return false;
    }
    return true;
}

bool Proxy::onPayload(const uint8_t* body, size_t size)
{
    m_bytesIn += static_cast<uint32_t>(size);
    const uint32_t sessionId = proxywire::readU32(body);
    const uint32_t packetId = proxywire::readU32(body + 4);
    ProxyManager::ThreadState& state = m_manager.threadState();
    const auto findSession = [&]() -> SessionPtr {
        const auto it = state.sessionsById.find(sessionId);
        return it == state.sessionsById.end() ? nullptr : it->second.lock();
    };

    if (sessionId == 0) {
        onPong();
        return true;
    }
    if (packetId == proxywire::ClosePacketId) {
        if (const SessionPtr session = findSession())
            session->close(asio::error::eof);
        return true;
    }
    // The game message's own size must fit in what arrived.
    constexpr size_t FrameStart = proxywire::DataHeaderSize - proxywire::LengthSize;
    const size_t frameSize = size >= FrameStart + 2 ? 2 + proxywire::readU16(body + FrameStart) : 0;
    if (frameSize == 0 || FrameStart + frameSize > size) {
        disconnect();
        return false;
    }
    const uint32_t acknowledged = proxywire::readU32(body + 8);
    auto packet = std::make_shared<std::vector<uint8_t>>(body + FrameStart, body + FrameStart + frameSize);
    if (const SessionPtr session = findSession())
        session->onPacket(packetId, acknowledged, std::move(packet));
    return true;
}

void Proxy::onPong()
{
    if (m_state == Connected)
        m_state = Active;
    m_impl->pingPending = false;
    m_ping = static_cast<uint32_t>(millisSince(m_impl->lastAction));
}

void Proxy::ping()
{
    m_impl->lastAction = SteadyClock::now();
    m_impl->pingPending = true;
    send(proxywire::ping(proxythread::clientInstanceId(), m_ping));
}

void Proxy::send(const Packet& message)
{
    std::lock_guard lock(m_sendMutex);
    std::deque<Packet>& queue = m_impl->sendQueue;
    // While not connected it waits: the next connect empties the queue.
    if (!queue.empty() || m_sendHandle < 0) {
        queue.push_back(message);
        return;
    }
    // Written here, the message skips the hand-over to the proxy thread.
    const ssize_t written = ::send(m_sendHandle, message->data(), message->size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (written == static_cast<ssize_t>(message->size())) {
        ++m_messagesOut;
        m_bytesOut += static_cast<uint32_t>(written);
        return;
    }
    // The rest (all of it after an error, which the proxy thread's write
    // then meets) goes from the proxy thread.
    if (written > 0) {
        m_bytesOut += static_cast<uint32_t>(written);
        queue.push_back(std::make_shared<std::vector<uint8_t>>(message->begin() + written, message->end()));
    } else {
        queue.push_back(message);
    }
    asio::post(m_manager.context(), [self = shared_from_this()] { self->write(); });
}

void Proxy::write()
{
    Packet front;
    {
        std::lock_guard lock(m_sendMutex);
        if (m_impl->sendQueue.empty())
            return;
        front = m_impl->sendQueue.front();
    }
    // The handler holds the bytes: a reconnect empties the queue.
    asio::async_write(
        m_impl->socket, asio::buffer(*front),
        [self = shared_from_this(), front](const std::error_code& error, size_t size) { self->onSent(error, size); });
}

void Proxy::onSent(const std::error_code& error, size_t size)
{
    if (error) {
        // The queue keeps its messages; the next connect empties it.
        if (error != asio::error::operation_aborted)
            disconnect();
        return;
    }
    ++m_messagesOut;
    m_bytesOut += static_cast<uint32_t>(size);
    bool more = false;
    {
        std::lock_guard lock(m_sendMutex);
        if (!m_impl->sendQueue.empty())
            m_impl->sendQueue.pop_front();
        more = !m_impl->sendQueue.empty();
    }
    if (more)
        write();
}

void Proxy::addSession(uint32_t sessionId, uint16_t port)
{
    send(proxywire::openSession(sessionId, port));
    ++m_sessionCount;
}

void Proxy::removeSession(uint32_t sessionId)
{
    send(proxywire::closeSession(sessionId));
    --m_sessionCount;
}

std::string Proxy::getDebugInfo() const
{
    std::string address;
    {
        std::lock_guard lock(m_addressMutex);
        address = m_resolvedAddress;
    }
    return "P: " + std::to_string(getRank()) + " RP: " + std::to_string(m_ping.load()) +
           " In: " + std::to_string(m_messagesIn.load()) + " (" + std::to_string(m_bytesIn.load()) +
           ")  Out: " + std::to_string(m_messagesOut.load()) + " (" + std::to_string(m_bytesOut.load()) +
           ") Conns: " + std::to_string(m_connectAttempts.load()) + " Sess: " + std::to_string(m_sessionCount.load()) +
           " R: " + address;
}
