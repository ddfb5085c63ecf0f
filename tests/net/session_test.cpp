// A session on a proxy manager of the test's own, whose context the test
// runs itself: what arrives from the proxies is delivered once and in
// order.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <asio/error.hpp>
#include <asio/io_context.hpp>

#include "net/proxymanager.h"
#include "net/session.h"

namespace {

using namespace std::chrono_literals;

// The callbacks fill m_delivered and m_errors on the test's own thread, so the tests read both
// without a lock. Packets are delivered inside receive itself, while timers and posted work move
// on only when run is called.
class SessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ProxyIntervals intervals;
        intervals.sessionCheck = 10ms;
        intervals.sessionTimeout = 150ms;
        m_manager.setIntervals(intervals);
        m_session = std::make_shared<Session>(
            m_manager, 7171,
            [this](Session::Packet packet) { m_delivered.emplace_back(packet->begin(), packet->end()); },
            [this](std::error_code error) { m_errors.push_back(error); });
        m_session->start(2);
        run();
    }

    // The session's callbacks capture this, so it is closed and its ready handlers are run while
    // the fixture still exists.
    void TearDown() override
    {
        m_session->close(asio::error::eof);
        run();
    }

    // poll runs the handlers that are ready and returns without waiting, so a timer fires only if
    // the test lets time pass and calls this again.
    void run() { m_manager.context().poll(); }

    void receive(uint32_t packetId, const std::string& bytes, uint32_t acknowledged = 0)
    {
        m_session->onPacket(packetId, acknowledged, std::make_shared<std::vector<uint8_t>>(bytes.begin(), bytes.end()));
    }

    ProxyManager m_manager;
    std::shared_ptr<Session> m_session;
    std::vector<std::string> m_delivered;
    std::vector<std::error_code> m_errors;
};

TEST_F(SessionTest, PacketsAheadWaitForTheirTurnAndCopiesAreIgnored)
{
    receive(1, "one");
    EXPECT_EQ(m_delivered, std::vector<std::string>{"one"});
    receive(3, "three");
    EXPECT_EQ(m_delivered.size(), 1u) << "3 waits for 2";
    // 3 is already held, so this copy is dropped and the first one's bytes are delivered once 2
    // fills the gap.
    receive(3, "three again");
    receive(2, "two");
    EXPECT_EQ(m_delivered, (std::vector<std::string>{"one", "two", "three"}));
    receive(2, "two again");
    receive(1, "one again");
    EXPECT_EQ(m_delivered.size(), 3u);
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(SessionTest, PacketsTooFarAheadAreIgnored)
{
    // While 1 is due, ids up to MaxPacketsAhead are held and the next one up is dropped.
    receive(1 + Session::MaxPacketsAhead, "too far");
    receive(Session::MaxPacketsAhead, "last kept");
    for (uint32_t id = 1; id < Session::MaxPacketsAhead; ++id)
        receive(id, "x");
    // Had the packet too far ahead been kept, it would have followed the last one at once and made
    // the count one higher.
    ASSERT_EQ(m_delivered.size(), Session::MaxPacketsAhead);
    EXPECT_EQ(m_delivered.back(), "last kept");
    receive(1 + Session::MaxPacketsAhead, "now due");
    EXPECT_EQ(m_delivered.back(), "now due");
}

TEST_F(SessionTest, SilenceEndsTheSessionTimedOutOnce)
{
    const auto end = std::chrono::steady_clock::now() + 100ms;
    while (std::chrono::steady_clock::now() < end) {
        // The id must be the one due next: after four deliveries it is 5.
        receive(static_cast<uint32_t>(m_delivered.size() + 1), "keep alive");
        run();
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(m_errors.empty()) << "arrivals keep it alive";
    // Bounds the wait, so a session that does not time out fails the assertion below instead of
    // hanging the test.
    const auto limit = std::chrono::steady_clock::now() + 2s;
    while (m_errors.empty() && std::chrono::steady_clock::now() < limit) {
        run();
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(m_errors.size(), 1u);
    EXPECT_EQ(m_errors[0], asio::error::timed_out);
    EXPECT_TRUE(m_session->isClosed());
}

TEST_F(SessionTest, AnUnusableMessageEndsTheSessionWithEndOfFile)
{
    for (const size_t size : {size_t(0), size_t(65535 - 14 + 1)}) {
        SetUp();
        // Each round has a session of its own; the error that ended the previous one must not be
        // counted again.
        m_errors.clear();
        m_session->send(std::make_shared<std::vector<uint8_t>>(size, 1));
        run();
        ASSERT_EQ(m_errors.size(), 1u) << size;
        EXPECT_EQ(m_errors[0], asio::error::eof);
    }
    m_session->close(asio::error::eof);
    run();
    EXPECT_EQ(m_errors.size(), 1u) << "a session ends once";
}

} // namespace
