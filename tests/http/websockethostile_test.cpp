#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "common/waitfor.h"
#include "common/websockettestserver.h"
#include "events/eventdispatcher.h"
#include "httpfixture.h"
#include "lua/luainterface.h"
#include "lua/luavaluecasts.h"
#include "common/residentsize.h"

namespace {

// What a peer sends at the most: far more than the bound on the client's memory.
constexpr size_t FloodBytes = size_t{400} << 20;

std::string urlOf(const WebsocketTestServer& server)
{
    return fmt::format("ws://127.0.0.1:{}/flood", server.port());
}

// Pongs the peer never reads pile up only to the send queue's limit.
TEST_F(HttpServiceTest, PingsOfAPeerThatNeverReadsEndTheWebsocketWithAnError)
{
    WebsocketTestServer server([](WebsocketTestPeer& peer) {
        peer.acceptUpgrade();
        const std::string ping = WebsocketTestPeer::frame(0x89, std::string(64 * 1024, 'p'));
        for (size_t sent = 0; sent < FloodBytes; sent += ping.size())
            peer.write(ping);
    });
    const ResidentGrowthWatch watch;
    const std::string url = urlOf(server);
    const int id = m_http.ws(url, 10);
    const std::vector<HttpEvent> events = waitForFinal("onWsError", id, std::chrono::seconds(30));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().args[1], "close_code::error WebsocketSession unable to on_write " + url +
                                         ": more than 33554432 bytes wait to be sent");
    EXPECT_LT(watch.peakGrowth(), MaxPeerGrowth);
}

// Messages the logic thread has not taken yet stop the reading; once it
// takes them they all come, in the order sent.
TEST_F(HttpServiceTest, AFloodOfMessagesWaitsInBoundedMemoryAndArrivesInOrder)
{
    g_lua.runBuffer(R"(
        __next, __outOfOrder = 0, 0
        g_http.onWsMessage = function(id, text)
            if tonumber(text:sub(1, 10)) ~= __next then __outOfOrder = __outOfOrder + 1 end
            __next = __next + 1
        end
    )", "=counter");
    WebsocketTestServer server([](WebsocketTestPeer& peer) {
        peer.acceptUpgrade();
        // 1 KiB messages, numbered, a few hundred to a write.
        constexpr int PerWrite = 256;
        for (size_t number = 0; number * 1024 < FloodBytes; number += PerWrite) {
            std::string batch;
            for (size_t i = number; i < number + PerWrite; ++i)
                batch += WebsocketTestPeer::frame(0x81, fmt::format("{:010}", i) + std::string(1014, 'm'));
            peer.write(batch);
        }
    });
    const int id = m_http.ws(urlOf(server), 10);
    waitForFinal("onWsOpen", id);

    const ResidentGrowthWatch watch;
    // The logic thread is busy elsewhere while the peer floods.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_LT(watch.peakGrowth(), MaxPeerGrowth);

    const auto count = [] {
        g_dispatcher.poll();
        g_lua.evaluateExpression("__next");
        return g_lua.popValue<int>();
    };
    EXPECT_TRUE(waitFor([&] { return count() >= 50000; }, std::chrono::seconds(30)));
    g_lua.evaluateExpression("__outOfOrder");
    EXPECT_EQ(g_lua.popValue<int>(), 0);
    EXPECT_LT(watch.peakGrowth(), MaxPeerGrowth);
    m_http.wsClose(id);
}

} // namespace
