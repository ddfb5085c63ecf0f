/*
 * Exercises Connection over real loopback sockets against a GameTestServer, whose callback plays
 * the peer. The test thread takes the part of the logic thread: it starts reads and writes and
 * then turns Connection::poll(), which runs the handlers, until a condition holds or time runs
 * out. connectTo() sets up a connection whose errors collect in m_errors, so a test can check both
 * which error came and how often. What the peer saw crosses from the server's side through
 * Captured. The tests cover how writes are gathered and ordered, delimiter reads, timeouts,
 * closing, resets and handlers that throw.
 */
#include <gtest/gtest.h>

#include <asio/error.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/gametestserver.h"
#include "common/logcapture.h"
#include "net/connection.h"
#include "nettest.h"

namespace {

using namespace std::chrono_literals;

// Runs the logic thread's part: polls the connections until the
// condition holds or a generous limit passes.
bool pollUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s)
{
    // A steady clock keeps the limit right when the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is checked before the first poll, so one that holds already returns true
    // without running a handler. With a condition that is always false, the function serves to
    // keep polling for a fixed time.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        Connection::poll();
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// What the server saw, handed to the test thread.
struct Captured
{
    // Guards the fields below while the server's callback fills them.
    std::mutex mutex;
    // Stays empty until the peer has stored a result, and also when its read did not get the bytes
    // it asked for.
    std::optional<std::string> bytes;
    // The sizes in which the bytes arrived at the peer, which tells one large write from several
    // small ones.
    std::vector<size_t> chunks;
    bool closed{false};
};

class ConnectionTest : public ::testing::Test
{
protected:
    // The timeout is a static setting shared by all connections, so a test that shortens it would
    // otherwise affect the ones that follow.
    void TearDown() override { Connection::setTimeout(Connection::DefaultTimeout); }

    // A connection to the server, connected, with its errors recorded.
    std::shared_ptr<Connection> connectTo(const GameTestServer& server)
    {
        auto connection = std::make_shared<Connection>();
        // Set before connect(), so that a failure to connect is recorded too.
        connection->setErrorCallback([this](const std::error_code& error) { m_errors.push_back(error); });
        bool connected = false;
        connection->connect("127.0.0.1", server.port(), [&connected] { connected = true; });
        // connect() just starts the attempt. The callback needs a poll to run, so at this point
        // the connection is still connecting.
        EXPECT_TRUE(connection->isConnecting());
        EXPECT_TRUE(pollUntil([&] { return connected; }));
        EXPECT_TRUE(connection->isConnected());
        EXPECT_FALSE(connection->isConnecting());
        return connection;
    }

    static void write(Connection& connection, const std::string& bytes)
    {
        connection.write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }

    // Keeps repeated reports instead of just the last one, because several tests check that an
    // error arrives exactly once.
    std::vector<std::error_code> m_errors;
};

TEST_F(ConnectionTest, WritesOfOneTurnLeaveInOneSocketWrite)
{
    Captured captured;
    std::atomic<bool> arrived{false};
    GameTestServer server({}, [&](GameTestConnection& peer) {
        std::vector<size_t> chunks;
        // Waiting for a single byte first lets the peer note the moment anything arrives; the
        // other eight of the nine bytes are read afterwards.
        std::optional<std::string> bytes = peer.readBytes(1, &chunks);
        arrived = true;
        if (bytes)
            bytes = *bytes + peer.readBytes(8, &chunks).value_or("");
        std::lock_guard lock(captured.mutex);
        captured.bytes = bytes;
        captured.chunks = chunks;
    });
    auto connection = connectTo(server);
    write(*connection, "one");
    write(*connection, "two");
    write(*connection, "six");
    // Time passes here without a poll, long enough for bytes sent too early to reach the peer and
    // set `arrived`.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(arrived) << "nothing leaves before the next poll";
    // One served connection is the sign that the peer's callback has stored its result.
    ASSERT_TRUE(pollUntil([&] { return server.served() == 1; }));
    EXPECT_EQ(captured.bytes, "onetwosix");
    // Three writes of three bytes must show up as a single piece of nine. Had they left
    // separately, the list could hold 3, 3, 3.
    EXPECT_EQ(captured.chunks, std::vector<size_t>{9});
    EXPECT_TRUE(m_errors.empty());
}

// A peer that reads nothing for a while leaves a large write half done; what
// the next turns write must wait behind it, not mix with its rest.
TEST_F(ConnectionTest, WritesOfLaterTurnsWaitForAnUnfinishedOne)
{
    // This is 8,388,608 bytes; the three writes together make 25,165,824, far more than a socket
    // is expected to take while its peer reads nothing.
    constexpr size_t Size = 8 << 20;
    Captured captured;
    std::atomic<bool> reading{false};
    GameTestServer server({}, [&](GameTestConnection& peer) {
        // Holding back the reads fills the socket buffers, so the first write remains unfinished
        // while the later ones are made.
        while (!reading)
            std::this_thread::sleep_for(1ms);
        std::optional<std::string> bytes = peer.readBytes(3 * Size);
        std::lock_guard lock(captured.mutex);
        captured.bytes = std::move(bytes);
    });
    auto connection = connectTo(server);
    for (const char fill : {'a', 'b', 'c'}) {
        write(*connection, std::string(Size, fill));
        // Twenty turns after each write give the connection the chance to start the next block too
        // early, which would mix the letters.
        for (int turn = 0; turn < 20; ++turn) {
            Connection::poll();
            std::this_thread::sleep_for(1ms);
        }
    }
    reading = true;
    ASSERT_TRUE(pollUntil([&] { return server.served() == 1; }));
    std::lock_guard lock(captured.mutex);
    ASSERT_TRUE(captured.bytes);
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both strings of 24 MiB on a
    // failure.
    EXPECT_TRUE(*captured.bytes == std::string(Size, 'a') + std::string(Size, 'b') + std::string(Size, 'c'))
        << "the writes reached the peer mixed";
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(ConnectionTest, ReadUntilLeavesWhatFollowsForTheNextRead)
{
    GameTestServer server({}, [](GameTestConnection& peer) {
        // Both parts leave together, so the read up to the newline may already have taken "cd" off
        // the socket. The next read must then be served from what is buffered, as the peer sends
        // nothing more.
        peer.send("ab\ncd");
        peer.waitForClose();
    });
    auto connection = connectTo(server);
    std::vector<std::string> received;
    connection->readUntil("\n", [&](const uint8_t* bytes, uint16_t size) {
        received.emplace_back(reinterpret_cast<const char*>(bytes), size);
        // Started from inside the first handler, so the connection has to accept a new read while
        // it is still delivering the previous one.
        connection->read(2, [&](const uint8_t* rest, uint16_t restSize) {
            received.emplace_back(reinterpret_cast<const char*>(rest), restSize);
        });
    });
    ASSERT_TRUE(pollUntil([&] { return received.size() == 2; }));
    // The delimiter is part of what is delivered: "ab\n" has three bytes.
    EXPECT_EQ(received, (std::vector<std::string>{"ab\n", "cd"}));
    connection->close();
}

TEST_F(ConnectionTest, ReadUntilFailsWhenTheBufferFillsWithoutTheDelimiter)
{
    GameTestServer server({}, [](GameTestConnection& peer) {
        // 70,000 bytes exceed 65,535, the largest size that the handler's uint16_t can express,
        // and hold no newline.
        peer.send(std::string(70000, 'x'));
        peer.waitForClose();
    });
    auto connection = connectTo(server);
    bool delivered = false;
    connection->readUntil("\n", [&](const uint8_t*, uint16_t) { delivered = true; });
    ASSERT_TRUE(pollUntil([&] { return !m_errors.empty(); }));
    // asio reports not_found when a delimiter read reaches the buffer's maximum size without a
    // match. The connection is closed as well, and the handler is never called with partial data.
    EXPECT_EQ(m_errors, std::vector<std::error_code>{asio::error::not_found});
    EXPECT_FALSE(delivered);
    EXPECT_FALSE(connection->isConnected());
}

TEST_F(ConnectionTest, ASilentServerTimesTheReadOutOnce)
{
    // Set before the connection is made, so that it applies to the read below.
    Connection::setTimeout(300ms);
    GameTestServer server({}, [](GameTestConnection& peer) { peer.waitForClose(); });
    auto connection = connectTo(server);
    connection->read(1, [](const uint8_t*, uint16_t) {});
    ASSERT_TRUE(pollUntil([&] { return !m_errors.empty(); }));
    // Polls for 400 ms more, longer than the timeout of 300 ms, so that a second report would have
    // time to appear.
    pollUntil([] { return false; }, 400ms);
    ASSERT_EQ(m_errors.size(), 1u);
    EXPECT_EQ(m_errors[0], std::error_code(asio::error::timed_out));
    EXPECT_EQ(m_errors[0].message(), "Connection timed out");
    EXPECT_EQ(m_errors[0].value(), ETIMEDOUT);
    EXPECT_FALSE(connection->isConnected());
    // The error can still be asked for after the connection has ended.
    EXPECT_EQ(connection->getError(), std::error_code(asio::error::timed_out));
}

TEST_F(ConnectionTest, ARefusedConnectReportsItsErrorAndEndsConnecting)
{
    uint16_t closedPort = 0;
    {
        // This server exists just to obtain a port number. It is gone at the end of the block,
        // which leaves a port where nobody listens.
        GameTestServer gone({}, [](GameTestConnection&) {});
        closedPort = gone.port();
    }
    auto connection = std::make_shared<Connection>();
    connection->setErrorCallback([this](const std::error_code& error) { m_errors.push_back(error); });
    bool connected = false;
    // connectTo() is not used here, since it expects the connection to succeed.
    connection->connect("127.0.0.1", closedPort, [&] { connected = true; });
    ASSERT_TRUE(pollUntil([&] { return !m_errors.empty(); }));
    EXPECT_EQ(m_errors, std::vector<std::error_code>{asio::error::connection_refused});
    EXPECT_FALSE(connected);
    EXPECT_FALSE(connection->isConnected());
    EXPECT_FALSE(connection->isConnecting());
}

// A peer that reads nothing cannot hold the closing thread: what the socket
// takes at once leaves, the rest goes with the connection.
TEST_F(ConnectionTest, CloseDoesNotWaitForAPeerThatReadsNothing)
{
    // Held in an optional so that the server can be destroyed before the end of the test.
    std::optional<GameTestServer> server(std::in_place, GameFrameFormat{}, [](GameTestConnection& peer) { peer.stall(); });
    auto connection = connectTo(*server);
    // 67,108,864 bytes are too many for the socket to take at once from a peer that reads nothing,
    // so part of them is still unsent when close() is called.
    write(*connection, std::string(64 << 20, 'x'));
    // Closing on another thread lets the test measure a close that hangs, instead of hanging with
    // it.
    auto closed = std::async(std::launch::async, [&] { connection->close(); });
    const bool returned = closed.wait_for(5s) == std::future_status::ready;
    // The stalled peer goes, which ends a close that waited for it.
    server.reset();
    // The connection must not be used here until the other thread is done with it.
    closed.wait();
    EXPECT_TRUE(returned) << "close waited for the peer to read";
    EXPECT_FALSE(connection->isConnected());
}

TEST_F(ConnectionTest, CloseSendsWhatWasWrittenBeforeIt)
{
    Captured captured;
    GameTestServer server({}, [&](GameTestConnection& peer) {
        std::optional<std::string> bytes = peer.readBytes(3);
        const bool closed = peer.waitForClose();
        std::lock_guard lock(captured.mutex);
        captured.bytes = bytes;
        captured.closed = closed;
    });
    auto connection = connectTo(server);
    write(*connection, "bye");
    // There is no poll between the write and this call, so close() itself has to send the three
    // waiting bytes.
    connection->close();
    ASSERT_TRUE(pollUntil([&] { return server.served() == 1; }));
    EXPECT_EQ(captured.bytes, "bye");
    EXPECT_TRUE(captured.closed);
    // Closing from this side is no error and must not reach the error callback.
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(ConnectionTest, AResetReachesTheErrorCallbackOnce)
{
    GameTestServer server({}, [](GameTestConnection& peer) {
        // The peer waits for the byte "x" before it resets, so the reset meets a connection whose
        // read is already pending.
        peer.readBytes(1);
        peer.reset();
    });
    auto connection = connectTo(server);
    connection->read(4, [](const uint8_t*, uint16_t) {});
    write(*connection, "x");
    ASSERT_TRUE(pollUntil([&] { return !m_errors.empty(); }));
    // Goes on polling for a while, so that a second report of the same reset would be noticed.
    pollUntil([] { return false; }, 100ms);
    ASSERT_EQ(m_errors.size(), 1u);
    EXPECT_EQ(m_errors[0], std::error_code(asio::error::connection_reset));
    EXPECT_FALSE(connection->isConnected());
}

TEST_F(ConnectionTest, TheRemoteAddressHasItsFirstOctetInTheLowestByte)
{
    GameTestServer server({}, [](GameTestConnection& peer) { peer.waitForClose(); });
    auto connection = connectTo(server);
    EXPECT_EQ(connection->getIp(), 0x0100007Fu);
    connection->close();
    LogCapture log;
    // A closed connection has no remote address: the result is 0 and the failure is logged,
    // without an exception.
    EXPECT_EQ(connection->getIp(), 0u);
    EXPECT_NE(log.text().find("Getting remote ip"), std::string::npos);
}

TEST_F(ConnectionTest, AnExceptionOfAReceiveHandlerIsLoggedAndPollGoesOn)
{
    GameTestServer server({}, [](GameTestConnection& peer) {
        peer.send("abcd");
        peer.waitForClose();
    });
    auto connection = connectTo(server);
    bool second = false;
    connection->read(2, [&](const uint8_t*, uint16_t) {
        // The next read is requested before the handler throws. It must survive the exception and
        // deliver "cd", the second half of the four bytes sent.
        connection->read(2, [&](const uint8_t* bytes, uint16_t size) {
            second = std::string(reinterpret_cast<const char*>(bytes), size) == "cd";
        });
        throw std::runtime_error("handler broke");
    });
    LogCapture log;
    ASSERT_TRUE(pollUntil([&] { return second; }));
    EXPECT_NE(log.text().find("handler broke"), std::string::npos);
    connection->close();
}

TEST_F(ConnectionTest, NoHandlerExceptionLeavesThePoll)
{
    int ran = 0;
    // Posted straight to the shared service, so the exception comes from a handler that belongs to
    // no connection and its read handling.
    asio::post(Connection::getService(), [] { throw std::runtime_error("first handler broke"); });
    asio::post(Connection::getService(), [&ran] { ++ran; });
    LogCapture log;
    // asio passes an exception of a handler on to whoever runs the service. poll() has to catch it
    // and carry on, so that the second handler still runs within this one call.
    EXPECT_NO_THROW(Connection::poll());
    EXPECT_EQ(ran, 1) << "the handlers after it still run";
    EXPECT_NE(log.text().find("connection handler failed: first handler broke"), std::string::npos) << log.text();
}

} // namespace
