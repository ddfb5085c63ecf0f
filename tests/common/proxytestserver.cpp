/*
 * Plays a game proxy on loopback ports for tests. Each front accepts client links whose
 * length-prefixed messages are pings, session opens, closes or data. A session, shared by all
 * fronts, joins the links that carry it to one connection to a game server: client data goes there
 * once and in packet order, and each frame coming back is sent over every carrier. One thread runs
 * the socket work and alone touches the write queues, while the mutex guards the state that the
 * test's calls read or set. Dropping, duplicating, reordering and silence alter only data messages
 * sent to clients.
 */
#include "common/proxytestserver.h"

#include <array>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include <asio/connect.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>

namespace {

using asio::ip::tcp;

constexpr uint32_t ClosePacketId = 0xFFFFFFFF;

// Needs at + size bytes in the string. The uint8_t cast keeps bytes from 0x80 up from
// sign-extending. Bytes 0x34 0x12 with size 2 give 0x1234.
uint32_t readLe(const std::string& bytes, size_t at, int size)
{
    uint32_t value = 0;
    for (int i = 0; i < size; ++i)
        value |= uint32_t(uint8_t(bytes[at + i])) << (8 * i);
    return value;
}

void appendLe(std::string& bytes, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<char>(value >> (8 * i)));
}

// u16 length, session id, packet id, then the rest.
std::string proxyMessage(uint32_t sessionId, uint32_t packetId, const std::string& rest)
{
    std::string message;
    // The length leaves out its own two bytes and counts the two ids as 8: a rest of 4 bytes gives
    // 12, and 14 bytes on the wire.
    appendLe(message, static_cast<uint32_t>(8 + rest.size()), 2);
    appendLe(message, sessionId, 4);
    appendLe(message, packetId, 4);
    return message + rest;
}

// A socket with one write under way and the rest queued.
struct Writer
{
    explicit Writer(asio::io_context& context) : socket(context) {}

    tcp::socket socket;
    // The front element is the buffer being written, so it must stay in place until the write
    // completes; push_back on a deque does not move it.
    std::deque<std::string> queue;
    // False until the socket is connected; bytes written before then wait in the queue.
    bool ready{false};
};

void flush(const std::shared_ptr<Writer>& writer)
{
    if (!writer->ready || writer->queue.empty())
        return;
    asio::async_write(writer->socket, asio::buffer(writer->queue.front()),
                      [writer](const std::error_code& error, size_t) {
                          // After an error the queue keeps its front element, so later writes only
                          // pile up and start nothing.
                          if (error)
                              return;
                          writer->queue.pop_front();
                          flush(writer);
                      });
}

void write(const std::shared_ptr<Writer>& writer, std::string bytes)
{
    // A queue that is not empty has a write under way or waits for the connection, and the handler
    // that finishes either calls flush.
    const bool idle = writer->queue.empty();
    writer->queue.push_back(std::move(bytes));
    if (idle)
        flush(writer);
}

// One socket read's worth, appended to what came before it.
constexpr size_t ReadSize = 65536;

// A socket whose reads each take what arrived, so messages are cut out of
// `input` however the writes of the other end split or joined them.
struct Reader : Writer
{
    explicit Reader(asio::io_context& context) : Writer(context) {}

    std::string input;
    std::array<char, ReadSize> chunk{};
};

// The echo game server's side of a connection.
void echo(const std::shared_ptr<Reader>& peer)
{
    peer->socket.async_read_some(asio::buffer(peer->chunk), [peer](const std::error_code& error, size_t size) {
        if (error)
            return;
        write(peer, std::string(peer->chunk.data(), size));
        echo(peer);
    });
}

// One client connection at a front.
struct Link : Reader
{
    Link(asio::io_context& context, int front) : Reader(context), front(front) {}

    int front;
};

using LinkPtr = std::shared_ptr<Link>;

} // namespace

struct ProxyTestServer::Impl
{
    struct Front
    {
        std::unique_ptr<tcp::acceptor> acceptor;
        uint16_t port{0};
        // A ping measured in whole milliseconds is then never 0 (unmeasured).
        std::chrono::milliseconds pongDelay{2};
        bool pongs{true};
        int drop{0};
        bool duplicate{false};
        bool reorder{false};
        std::optional<std::string> held;
        bool silent{false};
        std::vector<Seen> seen;
        int accepted{0};
    };

    struct SessionState
    {
        std::shared_ptr<Reader> backend;
        std::set<LinkPtr> carriers;
        // The id of the next client packet due; those below it have been forwarded.
        uint32_t nextFromClient{1};
        std::map<uint32_t, std::string> ahead;
        uint32_t nextOut{1};
        // Data for the client it has not acknowledged: a proxy that joins
        // the session gets it.
        std::map<uint32_t, std::string> unacknowledged;
    };

    explicit Impl(GameFrameFormat format) : framer(format) {}

    void accept(int front);
    void readLink(const LinkPtr& link);
    void onMessage(const LinkPtr& link, const std::string& body);
    void openSession(const LinkPtr& link, uint32_t sessionId, uint16_t port);
    void readBackend(uint32_t sessionId, const std::shared_ptr<Reader>& backend);
    void toClient(uint32_t sessionId, const std::string& frame);
    void sendData(Front& front, const LinkPtr& link, std::string message);
    void endSession(uint32_t sessionId);
    void acceptEcho(tcp::acceptor& acceptor);

    // Run by its one thread.
    asio::io_context context{1};
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::thread thread;
    GameTestFramer framer;
    mutable std::mutex mutex;
    // Sized once in the constructor. Handlers refer to a front by its index, and its acceptor and
    // port do not change afterwards.
    std::vector<Front> fronts;
    std::map<uint32_t, SessionState> sessions;
    std::vector<LinkPtr> links;
    int forwarded{0};
    std::vector<std::shared_ptr<tcp::acceptor>> echoAcceptors;
};

void ProxyTestServer::Impl::accept(int front)
{
    auto link = std::make_shared<Link>(context, front);
    fronts[front].acceptor->async_accept(link->socket, [this, link, front](const std::error_code& error) {
        // A failed accept ends the chain: that front then takes no more links.
        if (error)
            return;
        {
            std::lock_guard lock(mutex);
            ++fronts[front].accepted;
            link->ready = true;
            links.push_back(link);
        }
        link->socket.set_option(tcp::no_delay(true));
        readLink(link);
        accept(front);
    });
}

void ProxyTestServer::Impl::readLink(const LinkPtr& link)
{
    link->socket.async_read_some(asio::buffer(link->chunk), [this, link](const std::error_code& error, size_t size) {
        if (error)
            return;
        link->input.append(link->chunk.data(), size);
        // Held over the whole batch, so onMessage and what it calls rely on the lock and must not
        // take it again.
        std::lock_guard lock(mutex);
        size_t start = 0;
        // Cuts out the complete messages and keeps the remainder. Given 30 bytes, of which 14 are
        // a ping and 16 begin a message of 22, start stops at 14 and the 16 bytes wait for the
        // next read.
        while (link->input.size() - start >= 2) {
            const size_t length = readLe(link->input, start, 2);
            if (link->input.size() - start < 2 + length)
                break;
            // A body too short to name a session ends the link's reading.
            if (length < 12)
                return;
            const std::string body = link->input.substr(start + 2, length);
            start += 2 + length;
            onMessage(link, body);
        }
        link->input.erase(0, start);
        // Starting a read with the lock held does not deadlock, because asio never runs the
        // handler inside the starting call.
        readLink(link);
    });
}

void ProxyTestServer::Impl::onMessage(const LinkPtr& link, const std::string& body)
{
    Front& front = fronts[link->front];
    const uint32_t sessionId = readLe(body, 0, 4);
    const uint32_t packetId = readLe(body, 4, 4);
    if (sessionId == 0) {
        front.seen.push_back({Seen::Ping, 0, 0, 0});
        if (!front.pongs)
            return;
        // The delay is read when the ping arrives. The handler holds the timer, which would
        // otherwise be destroyed, and its wait cancelled, on return. It takes no lock, since write
        // touches only the link's queue.
        auto timer = std::make_shared<asio::steady_timer>(context, front.pongDelay);
        timer->async_wait(
            [link, timer](const std::error_code&) { write(link, proxyMessage(0, 0, std::string(4, '\0'))); });
        return;
    }
    if (packetId == 0) {
        const uint32_t port = readLe(body, 8, 4);
        front.seen.push_back({Seen::Open, sessionId, 0, port});
        openSession(link, sessionId, static_cast<uint16_t>(port));
        return;
    }
    if (packetId == ClosePacketId) {
        front.seen.push_back({Seen::Close, sessionId, packetId, 0});
        const auto it = sessions.find(sessionId);
        if (it == sessions.end())
            return;
        // The session ends with its last carrier, which has been removed by then and so gets no
        // close message back.
        it->second.carriers.erase(link);
        if (it->second.carriers.empty())
            endSession(sessionId);
        return;
    }
    front.seen.push_back({Seen::Data, sessionId, packetId, 0});
    const auto it = sessions.find(sessionId);
    if (it == sessions.end() || body.size() < 14)
        return;
    SessionState& session = it->second;
    const uint32_t acknowledged = readLe(body, 8, 4);
    // An acknowledgement covers the ids up to and including its own: with 1, 2 and 3 waiting, 2
    // leaves only 3. It counts even when the packet itself is a repeat.
    session.unacknowledged.erase(session.unacknowledged.begin(), session.unacknowledged.upper_bound(acknowledged));
    if (packetId < session.nextFromClient)
        return;
    // emplace keeps the first copy when the same early packet arrives over two links. If 2 comes
    // first it waits; 1 then releases both, nextFromClient becomes 3 and forwarded grows by 2.
    session.ahead.emplace(packetId, body.substr(12));
    while (!session.ahead.empty() && session.ahead.begin()->first == session.nextFromClient) {
        write(session.backend, std::move(session.ahead.begin()->second));
        session.ahead.erase(session.ahead.begin());
        ++session.nextFromClient;
        ++forwarded;
    }
}

void ProxyTestServer::Impl::openSession(const LinkPtr& link, uint32_t sessionId, uint16_t port)
{
    SessionState& session = sessions[sessionId];
    if (!session.carriers.insert(link).second)
        return;
    // A further link joins the existing game connection, whatever port it names, and gets the
    // unacknowledged messages in id order.
    if (session.backend) {
        for (const auto& [id, message] : session.unacknowledged)
            sendData(fronts[link->front], link, message);
        return;
    }
    session.backend = std::make_shared<Reader>(context);
    const std::shared_ptr<Reader> backend = session.backend;
    backend->socket.async_connect(tcp::endpoint(asio::ip::address_v4::loopback(), port),
                                  [this, sessionId, backend](const std::error_code& error) {
                                      std::lock_guard lock(mutex);
                                      if (error) {
                                          endSession(sessionId);
                                          return;
                                      }
                                      backend->socket.set_option(tcp::no_delay(true));
                                      backend->ready = true;
                                      // Sends the client data that was queued while the connection
                                      // was being made.
                                      flush(backend);
                                      readBackend(sessionId, backend);
                                  });
}

void ProxyTestServer::Impl::readBackend(uint32_t sessionId, const std::shared_ptr<Reader>& backend)
{
    backend->socket.async_read_some(
        asio::buffer(backend->chunk), [this, sessionId, backend](const std::error_code& error, size_t size) {
            std::lock_guard lock(mutex);
            if (error) {
                endSession(sessionId);
                return;
            }
            backend->input.append(backend->chunk.data(), size);
            size_t start = 0;
            while (backend->input.size() - start >= 2) {
                // The result has to count the whole frame with its two leading bytes, since the
                // frame is cut from start.
                const size_t length = framer.frameLength(std::string_view(backend->input).substr(start, 2));
                if (backend->input.size() - start < length)
                    break;
                toClient(sessionId, backend->input.substr(start, length));
                start += length;
            }
            backend->input.erase(0, start);
            readBackend(sessionId, backend);
        });
}

void ProxyTestServer::Impl::toClient(uint32_t sessionId, const std::string& frame)
{
    const auto it = sessions.find(sessionId);
    if (it == sessions.end())
        return;
    SessionState& session = it->second;
    std::string rest;
    // Acknowledges the last client packet forwarded in order, or 0 before the first.
    appendLe(rest, session.nextFromClient - 1, 4);
    const uint32_t packetId = session.nextOut++;
    const std::string message = proxyMessage(sessionId, packetId, rest + frame);
    // Stored before the settings of a front apply, so a dropped message can still reach a link
    // that opens the session later.
    session.unacknowledged[packetId] = message;
    for (const LinkPtr& link : session.carriers)
        sendData(fronts[link->front], link, message);
}

void ProxyTestServer::Impl::sendData(Front& front, const LinkPtr& link, std::string message)
{
    if (front.silent)
        return;
    if (front.drop > 0) {
        --front.drop;
        return;
    }
    if (front.reorder) {
        // The first message is held and the second sends both, so 5, 6 go out as 6, 5. Until a
        // second one comes, the first stays held.
        if (!front.held) {
            front.held = std::move(message);
            return;
        }
        write(link, std::move(message));
        write(link, std::move(*front.held));
        front.held.reset();
        front.reorder = false;
        return;
    }
    if (front.duplicate) {
        front.duplicate = false;
        write(link, message);
    }
    write(link, std::move(message));
}

void ProxyTestServer::Impl::acceptEcho(tcp::acceptor& acceptor)
{
    auto peer = std::make_shared<Reader>(context);
    // The handler keeps only a reference, so echoAcceptors must hold the acceptor.
    acceptor.async_accept(peer->socket, [this, peer, &acceptor](const std::error_code& error) {
        if (error)
            return;
        peer->socket.set_option(tcp::no_delay(true));
        peer->ready = true;
        echo(peer);
        acceptEcho(acceptor);
    });
}

// The game server or the client ended it: every carrier is told.
void ProxyTestServer::Impl::endSession(uint32_t sessionId)
{
    const auto it = sessions.find(sessionId);
    if (it == sessions.end())
        return;
    // Goes through write, not sendData, so a silent or dropping front still passes on the close.
    for (const LinkPtr& link : it->second.carriers)
        write(link, proxyMessage(sessionId, ClosePacketId, std::string(4, '\0')));
    std::error_code ignored;
    // Closing aborts the backend's pending connect or read. That handler calls endSession too,
    // which does nothing for an id already erased.
    it->second.backend->socket.close(ignored);
    sessions.erase(it);
}

ProxyTestServer::ProxyTestServer(GameFrameFormat format, int fronts) : m_impl(std::make_unique<Impl>(format))
{
    Impl& impl = *m_impl;
    impl.fronts.resize(fronts);
    // Accepting is set up before the thread starts, so no lock is needed. Port 0 lets the system
    // choose a free port.
    for (int i = 0; i < fronts; ++i) {
        Impl::Front& front = impl.fronts[i];
        front.acceptor =
            std::make_unique<tcp::acceptor>(impl.context, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
        front.port = front.acceptor->local_endpoint().port();
        impl.accept(i);
    }
    impl.work.emplace(impl.context.get_executor());
    impl.thread = std::thread([&impl] { impl.context.run(); });
}

ProxyTestServer::~ProxyTestServer()
{
    // No handler may run while Impl is being destroyed, so the thread is joined first. Handlers
    // still pending are dropped without running.
    m_impl->context.stop();
    m_impl->thread.join();
}

uint16_t ProxyTestServer::port(int front) const
{
    return m_impl->fronts[front].port;
}

void ProxyTestServer::setPongDelay(int front, std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_impl->mutex);
    // Pings already waiting on their timer keep the old delay.
    m_impl->fronts[front].pongDelay = delay;
}

void ProxyTestServer::setPongs(int front, bool answer)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->fronts[front].pongs = answer;
}

void ProxyTestServer::dropNext(int front, int count)
{
    std::lock_guard lock(m_impl->mutex);
    // Replaces what is left of an earlier count. The links of the front share it.
    m_impl->fronts[front].drop = count;
}

void ProxyTestServer::duplicateNext(int front)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->fronts[front].duplicate = true;
}

void ProxyTestServer::reorderNext(int front)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->fronts[front].reorder = true;
}

void ProxyTestServer::setSilent(int front, bool silent)
{
    std::lock_guard lock(m_impl->mutex);
    // Pongs and close messages still go out. Frames sent meanwhile stay unacknowledged and go to a
    // link that joins the session later.
    m_impl->fronts[front].silent = silent;
}

void ProxyTestServer::closeSessions(int front)
{
    // Posted because the write queues belong to the context's thread, so the call may return
    // before anything is sent. The sessions and their game connections stay open on this side.
    asio::post(m_impl->context, [impl = m_impl.get(), front] {
        std::lock_guard lock(impl->mutex);
        for (const auto& [id, session] : impl->sessions) {
            for (const LinkPtr& link : session.carriers) {
                if (link->front == front)
                    write(link, proxyMessage(id, ClosePacketId, std::string(4, '\0')));
            }
        }
    });
}

void ProxyTestServer::sendOverrunningData(int front)
{
    asio::post(m_impl->context, [impl = m_impl.get(), front] {
        std::lock_guard lock(impl->mutex);
        std::string rest;
        appendLe(rest, 0, 4);
        // The frame claims 100 bytes while 2 follow; the outer length, 16, is right. It goes to
        // every link accepted at the front, whether or not session 1 exists.
        appendLe(rest, 100, 2);
        rest += "xy";
        for (const LinkPtr& link : impl->links) {
            if (link->front == front)
                write(link, proxyMessage(1, 1, rest));
        }
    });
}

uint16_t ProxyTestServer::startEchoServer()
{
    const auto acceptor =
        std::make_shared<tcp::acceptor>(m_impl->context, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    // The acceptor already listens here, so a client may connect as soon as the port is returned.
    const uint16_t port = acceptor->local_endpoint().port();
    asio::post(m_impl->context, [impl = m_impl.get(), acceptor] {
        impl->echoAcceptors.push_back(acceptor);
        impl->acceptEcho(*acceptor);
    });
    return port;
}

std::vector<ProxyTestServer::Seen> ProxyTestServer::received(int front) const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->fronts[front].seen;
}

int ProxyTestServer::accepted(int front) const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->fronts[front].accepted;
}

int ProxyTestServer::forwarded() const
{
    std::lock_guard lock(m_impl->mutex);
    // Repeats are not counted, and a packet that came early counts only once its turn has come.
    return m_impl->forwarded;
}
