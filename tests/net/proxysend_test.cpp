// Sending through a loopback proxy from the test's thread, which writes to
// the proxy's socket itself while the proxy thread reads the echoes: a
// burst far larger than the socket buffers still arrives whole, once and
// in order, and so do the echoes.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/gametestserver.h"
#include "common/proxytestserver.h"
#include "net/proxymanager.h"

namespace {

using namespace std::chrono_literals;

const GameFrameFormat Format{1098, false, false, false, {}};

// A framed message below 1405: u16 size, then the body, which starts
// with its index.
std::vector<uint8_t> numberedFrame(uint32_t index, size_t bodySize)
{
    std::vector<uint8_t> frame(2 + bodySize, static_cast<uint8_t>(index * 7));
    frame[0] = static_cast<uint8_t>(bodySize);
    frame[1] = static_cast<uint8_t>(bodySize >> 8);
    for (int i = 0; i < 4; ++i)
        frame[2 + i] = static_cast<uint8_t>(index >> (8 * i));
    return frame;
}

class ProxySendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ProxyIntervals intervals;
        intervals.check = 40ms;
        intervals.sessionCheck = 20ms;
        m_manager.setIntervals(intervals);
        m_manager.init();
        m_manager.addProxy("127.0.0.1", m_proxies.port(), 0);
    }

    void TearDown() override { m_manager.terminate(); }

    // Waits until `count` echoes came back; false after 60 s.
    bool waitForEchoes(size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            {
                std::lock_guard lock(m_mutex);
                if (m_echoes.size() >= count)
                    return true;
            }
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }

    GameTestServer m_server{Format, [](GameTestConnection& peer) {
                                while (std::optional<std::string> frame = peer.readFrame())
                                    peer.send(*frame);
                            }};
    ProxyTestServer m_proxies{Format};
    ProxyManager m_manager;
    std::mutex m_mutex;
    std::vector<std::vector<uint8_t>> m_echoes;
};

TEST_F(ProxySendTest, ABurstPastTheSocketBuffersArrivesWholeAndInOrder)
{
    const uint32_t session = m_manager.addSession(
        m_server.port(),
        [this](ProxyManager::Packet packet) {
            std::lock_guard lock(m_mutex);
            m_echoes.push_back(*packet);
        },
        nullptr);
    // The first echo: the session's proxy is active and carries it.
    m_manager.send(session, std::make_shared<std::vector<uint8_t>>(numberedFrame(0, 100)));
    ASSERT_TRUE(waitForEchoes(1));

    // About 16 MB at once, against socket buffers of 64 KiB.
    constexpr uint32_t Burst = 2000;
    constexpr size_t BodySize = 8000;
    for (uint32_t i = 1; i <= Burst; ++i)
        m_manager.send(session, std::make_shared<std::vector<uint8_t>>(numberedFrame(i, BodySize)));
    ASSERT_TRUE(waitForEchoes(1 + Burst)) << m_echoes.size() << " echoes";

    std::lock_guard lock(m_mutex);
    EXPECT_EQ(m_echoes.size(), 1 + Burst);
    for (uint32_t i = 1; i <= Burst; ++i) {
        if (m_echoes[i] != numberedFrame(i, BodySize)) {
            ADD_FAILURE() << "echo " << i << " is not message " << i;
            break;
        }
    }
    EXPECT_EQ(m_proxies.forwarded(), static_cast<int>(1 + Burst));
    m_manager.removeSession(session);
}

} // namespace
