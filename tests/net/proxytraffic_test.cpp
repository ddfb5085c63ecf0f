// What crosses a proxy connection: the messages a proxy server sends are
// taken whole however the socket splits or joins them, up to the largest
// a length can give, and a proxy that joins a session is sent only what
// the other side has not acknowledged.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "common/gametestserver.h"
#include "common/loopbacklistener.h"
#include "common/proxytestserver.h"
#include "common/waitfor.h"
#include "net/proxymanager.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

const GameFrameFormat Format{1098, false, false, false, {}};

// Ends the proxy thread however the test ends.
struct Running
{
    explicit Running(ProxyManager& manager) : manager(manager) { manager.init(); }
    ~Running() { manager.terminate(); }
    ProxyManager& manager;
};

void appendLe(Bytes& bytes, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint32_t readLe(const Bytes& bytes, size_t at, int size)
{
    uint32_t value = 0;
    for (int i = 0; i < size; ++i)
        value |= uint32_t(bytes[at + i]) << (8 * i);
    return value;
}

// A game frame below 1405 of `size` bytes in all, its size field first.
Bytes gameFrame(size_t size, uint8_t fill)
{
    Bytes frame(size, fill);
    frame[0] = static_cast<uint8_t>(size - 2);
    frame[1] = static_cast<uint8_t>((size - 2) >> 8);
    return frame;
}

// A proxy server's message: u16 length, session id, packet id, the rest.
Bytes proxyMessage(uint32_t sessionId, uint32_t packetId, const Bytes& rest)
{
    Bytes message;
    appendLe(message, static_cast<uint32_t>(8 + rest.size()), 2);
    appendLe(message, sessionId, 4);
    appendLe(message, packetId, 4);
    message.insert(message.end(), rest.begin(), rest.end());
    return message;
}

Bytes pong()
{
    return proxyMessage(0, 0, Bytes(4, 0));
}

Bytes data(uint32_t sessionId, uint32_t packetId, const Bytes& frame)
{
    Bytes rest;
    appendLe(rest, 0, 4);
    rest.insert(rest.end(), frame.begin(), frame.end());
    return proxyMessage(sessionId, packetId, rest);
}

// A proxy server written on plain sockets, so the test chooses where the
// socket writes cut its messages.
class RawProxyPeer
{
public:
    RawProxyPeer() : m_listenFd(listenOnLoopback(m_port, "raw proxy peer")) {}
    ~RawProxyPeer()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        ::close(m_listenFd);
    }

    uint16_t port() const { return m_port; }

    bool accept()
    {
        m_fd = ::accept(m_listenFd, nullptr, nullptr);
        timeval limit{10, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
        return m_fd >= 0;
    }

    // The body of the client's next message.
    std::optional<Bytes> readMessage()
    {
        Bytes length(2);
        if (!readExactly(length))
            return std::nullopt;
        Bytes body(readLe(length, 0, 2));
        if (!readExactly(body))
            return std::nullopt;
        return body;
    }

    void write(const Bytes& bytes, size_t from, size_t to)
    {
        ASSERT_EQ(::send(m_fd, bytes.data() + from, to - from, MSG_NOSIGNAL), static_cast<ssize_t>(to - from));
        // Apart in time, so the client reads each write apart.
        std::this_thread::sleep_for(20ms);
    }

private:
    bool readExactly(Bytes& bytes)
    {
        size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::recv(m_fd, bytes.data() + got, bytes.size() - got, 0);
            if (n <= 0)
                return false;
            got += static_cast<size_t>(n);
        }
        return true;
    }

    uint16_t m_port{0};
    int m_listenFd;
    int m_fd{-1};
};

TEST(ProxyTrafficTest, MessagesCutAndJoinedAnyWayArriveWholeUpToTheLargest)
{
    RawProxyPeer peer;
    ProxyManager manager;
    ProxyIntervals intervals;
    intervals.sessionCheck = 10ms;
    manager.setIntervals(intervals);
    const Running running(manager);
    manager.addProxy("127.0.0.1", peer.port(), 0);
    ASSERT_TRUE(peer.accept());
    const std::optional<Bytes> ping = peer.readMessage();
    ASSERT_TRUE(ping && readLe(*ping, 0, 4) == 0) << "a ping first";
    const Bytes firstPong = pong();
    peer.write(firstPong, 0, firstPong.size());

    std::mutex mutex;
    std::vector<Bytes> delivered;
    const uint32_t sessionId = manager.addSession(
        7171,
        [&](ProxyManager::Packet packet) {
            std::lock_guard lock(mutex);
            delivered.push_back(*packet);
        },
        nullptr);
    std::optional<Bytes> open;
    while ((open = peer.readMessage()) && readLe(*open, 0, 4) == 0) {
    }
    ASSERT_TRUE(open) << "the session is opened on the proxy";
    ASSERT_EQ(readLe(*open, 0, 4), sessionId);

    // The middle one is as long as a length allows: 65535 bytes of body.
    const std::vector<Bytes> frames{gameFrame(40, 0x11), gameFrame(65535 - 12, 0x22), gameFrame(7, 0x33)};
    Bytes stream = pong();
    for (uint32_t i = 0; i < frames.size(); ++i) {
        const Bytes message = data(sessionId, i + 1, frames[i]);
        stream.insert(stream.end(), message.begin(), message.end());
    }
    const size_t secondStart = 14 + (14 + 40);
    const size_t thirdStart = secondStart + 2 + 65535;
    // A pong, the first message and the start of the second's length;
    // the second all but its last byte; that byte and half the third's
    // length; the other half; the rest.
    for (const auto& [from, to] : std::vector<std::pair<size_t, size_t>>{{0, secondStart + 1},
                                                                          {secondStart + 1, thirdStart - 1},
                                                                          {thirdStart - 1, thirdStart + 1},
                                                                          {thirdStart + 1, thirdStart + 2},
                                                                          {thirdStart + 2, stream.size()}})
        peer.write(stream, from, to);

    ASSERT_TRUE(waitFor([&] {
        std::lock_guard lock(mutex);
        return delivered.size() >= frames.size();
    }));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(delivered, frames);
    }
    const std::string info = manager.getProxiesDebugInfo().begin()->second;
    const size_t bytesIn = firstPong.size() + stream.size();
    EXPECT_NE(info.find(" In: 5 (" + std::to_string(bytesIn) + ")"), std::string::npos) << info;
    EXPECT_NE(manager.getPing(), 5000u) << "still connected: " << info;
}

TEST(ProxyTrafficTest, AJoiningProxyIsSentOnlyWhatIsNotAcknowledged)
{
    using Seen = ProxyTestServer::Seen;
    GameTestServer server(Format, [](GameTestConnection& peer) {
        while (std::optional<std::string> frame = peer.readFrame())
            peer.send(*frame);
    });
    ProxyTestServer proxies(Format, 2);
    ProxyManager manager;
    ProxyIntervals intervals;
    intervals.check = 20ms;
    intervals.sessionCheck = 10ms;
    manager.setIntervals(intervals);
    const Running running(manager);
    manager.addProxy("127.0.0.1", proxies.port(0), 0);

    std::mutex mutex;
    int echoes = 0;
    const uint32_t session = manager.addSession(
        server.port(),
        [&](ProxyManager::Packet) {
            std::lock_guard lock(mutex);
            ++echoes;
        },
        nullptr);
    const auto echoed = [&](int count) {
        return waitFor([&] {
            std::lock_guard lock(mutex);
            return echoes >= count;
        });
    };
    // The fifth echo acknowledges all five, and nothing is sent after it.
    for (int i = 0; i < 5; ++i)
        manager.send(session, std::make_shared<Bytes>(gameFrame(10, static_cast<uint8_t>(i))));
    ASSERT_TRUE(echoed(5));

    manager.addProxy("127.0.0.1", proxies.port(1), 0);
    const auto seenAtSecond = [&] {
        std::vector<Seen> seen;
        for (const Seen& entry : proxies.received(1)) {
            if (entry.kind != Seen::Ping)
                seen.push_back(entry);
        }
        return seen;
    };
    ASSERT_TRUE(waitFor([&] { return !seenAtSecond().empty(); }));
    // A sixth message marks the end of what the joining went with.
    manager.send(session, std::make_shared<Bytes>(gameFrame(10, 6)));
    ASSERT_TRUE(echoed(6));
    ASSERT_TRUE(waitFor([&] { return seenAtSecond().size() >= 2; }));
    const std::vector<Seen> seen = seenAtSecond();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].kind, Seen::Open);
    EXPECT_EQ(seen[1].kind, Seen::Data);
    EXPECT_EQ(seen[1].packetId, 6u);
    manager.removeSession(session);
}

} // namespace
