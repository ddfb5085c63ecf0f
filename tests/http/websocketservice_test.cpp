/*
 * Runs the HTTP service's WebSocket calls against a local test server and compares the events that
 * reach Lua. Each test scripts the peer in a handler, opens a connection with m_http.ws and uses
 * the returned id to send, close and pick out its events. Whole event lists are compared, so an
 * extra or repeated report fails a test as surely as a lost one. Variables shared with a handler
 * are declared before the server, so they outlive it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "common/waitfor.h"
#include "http/httpfixture.h"
#include "common/websockettestserver.h"

// Stands outside the unnamed namespace so that the comparison of two event vectors inside the
// standard library can find it through its argument type.
static bool operator==(const HttpEvent& a, const HttpEvent& b)
{
    return a.name == b.name && a.args == b.args;
}

static void PrintTo(const HttpEvent& event, std::ostream* out)
{
    *out << event.name << "(";
    for (const std::string& arg : event.args)
        *out << '"' << arg << "\" ";
    *out << ")";
}

namespace {

using Events = std::vector<HttpEvent>;

// Event arguments are kept as strings, so the id is converted to text here to match.
HttpEvent event(const std::string& name, int id, std::string text)
{
    return {name, {std::to_string(id), std::move(text)}};
}

// The host is localhost and not an address because the TLS case issues its certificate for that
// name.
std::string urlOf(const WebsocketTestServer& server, const char* scheme = "ws")
{
    return fmt::format("{}://localhost:{}/live", scheme, server.port());
}

// Pings the client once and echoes its data frames as binary ones, until the close frame.
void echoWithPing(WebsocketTestPeer& peer, std::optional<websocket::Frame>& pong, std::atomic<bool>& done)
{
    peer.acceptUpgrade();
    peer.write(WebsocketTestPeer::frame(0x89, "ping?"));
    // The loop also ends when readFrame has no frame to give, so a lost connection doesn't hang
    // the handler here.
    while (std::optional<websocket::Frame> frame = peer.readFrame()) {
        if (frame->opcode == websocket::OpcodeClose)
            break;
        if (frame->opcode == websocket::OpcodePong)
            pong = frame;
        else
            peer.write(WebsocketTestPeer::frame(0x82, frame->payload));
    }
    peer.waitForEnd();
    // Set last: the test reads the pong only after seeing this flag, so the two threads don't
    // touch it at the same time.
    done = true;
}

// The parameter chooses between wss with a certificate from the trusted test authority (true) and
// plain ws (false).
class WebsocketServiceTest : public HttpServiceTest, public ::testing::WithParamInterface<bool>
{};

TEST_P(WebsocketServiceTest, EchoPingAndCloseReachLua)
{
    const bool tls = GetParam();
    std::optional<TlsIdentity> identity;
    if (tls)
        identity = trustedCa().issue({"DNS:localhost"});
    std::optional<websocket::Frame> pong;
    std::atomic<bool> done{false};
    WebsocketTestServer server([&](WebsocketTestPeer& peer) { echoWithPing(peer, pong, done); },
                               identity ? &*identity : nullptr);

    const int id = m_http.ws(urlOf(server, tls ? "wss" : "ws"), 10);
    // Sent before the connection is open: it waits for the open report.
    EXPECT_TRUE(m_http.wsSend(id, "hello"));
    // The explicit length keeps both zero bytes. Without it the string would stop after the first
    // letter.
    const std::string withZeros("a\0b\0", 4);
    EXPECT_TRUE(m_http.wsSend(id, withZeros));
    Events events = waitForFinal("onWsMessage", id);
    // Two messages were sent, so this pause gives the second echo time to arrive before the close
    // ends the connection.
    eventsAfter(id, std::chrono::milliseconds(100));
    EXPECT_TRUE(m_http.wsClose(id));
    events = waitForFinal("onWsClose", id);

    // The ping adds no event of its own, and an echo sent as a binary frame reaches Lua through
    // the same event as text would.
    EXPECT_EQ(events, (Events{event("onWsOpen", id, "code::websocket_open"), event("onWsMessage", id, "hello"),
                              event("onWsMessage", id, withZeros), event("onWsClose", id, "close_code::normal")}));
    ASSERT_TRUE(waitFor([&] { return done.load(); }));
    ASSERT_TRUE(pong);
    EXPECT_EQ(pong->opcode, websocket::OpcodePong);
    EXPECT_EQ(pong->payload, "ping?");
}

INSTANTIATE_TEST_SUITE_P(Over, WebsocketServiceTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Tls" : "Plain"; });

TEST_F(HttpServiceTest, WebsocketTimeOutReachesLuaOnceAndEndsTheConnection)
{
    std::atomic<bool> left{false};
    WebsocketTestServer server([&](WebsocketTestPeer& peer) {
        // The request is read but never answered, so the connection stays stuck in the handshake
        // until the client's time limit ends it.
        peer.readRequest();
        left = peer.waitForEnd();
    });
    const auto start = std::chrono::steady_clock::now();
    // 0 stands for two seconds.
    const int id = m_http.ws(urlOf(server), 0);
    waitForFinal("onWsError", id);
    // The bound is a little under two seconds, to leave room for timer inaccuracy.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
    EXPECT_TRUE(waitFor([&] { return left.load(); }));

    // The connection left the table: nothing reaches it any more.
    EXPECT_TRUE(m_http.wsSend(id, "late"));
    EXPECT_TRUE(m_http.wsClose(id));
    // The error alone is expected: the late send and close both returned true but added no event.
    EXPECT_EQ(eventsAfter(id, std::chrono::milliseconds(200)),
              (Events{event("onWsError", id, "close_code::ontimeout Success")}));
}

TEST_F(HttpServiceTest, WebsocketIdsFollowTheRequestsAndUnknownIdsDoNothing)
{
    // A URL without a path is refused as invalid, so these calls need no server. With the get
    // between them they show that both kinds of request draw ids from one counter: n, n + 1, n +
    // 2.
    const int first = m_http.ws("ws://no-path", 1);
    const int get = m_http.get("http://127.0.0.1:1/", 1);
    const int second = m_http.ws("ws://no-path", 1);
    EXPECT_EQ(get, first + 1);
    EXPECT_EQ(second, get + 1);
    // No connection has this id. The calls still return true, and the last check shows that they
    // cause no event.
    EXPECT_TRUE(m_http.wsSend(4242, "nobody"));
    EXPECT_TRUE(m_http.wsClose(4242));
    EXPECT_EQ(waitForFinal("onWsError", second),
              (Events{event("onWsError", second,
                            "close_code::error WebsocketSession unable to resolve ws://no-path: not a WebSocket URL")}));
    EXPECT_TRUE(eventsAfter(4242, std::chrono::milliseconds(100)).empty());
}

// The service's first connection, closed before its own task has run.
TEST_F(HttpServiceTest, WebsocketClosedAtOnceEndsWithOneClose)
{
    WebsocketTestServer server([&](WebsocketTestPeer& peer) {
        peer.acceptUpgrade();
        peer.waitForEnd();
    });
    const int id = m_http.ws(urlOf(server), 10);
    EXPECT_TRUE(m_http.wsClose(id));
    waitForFinal("onWsClose", id, std::chrono::seconds(3));
    // The expected list has no onWsOpen: closing this early gives one normal close and nothing
    // else.
    EXPECT_EQ(eventsAfter(id, std::chrono::milliseconds(300)), (Events{event("onWsClose", id, "close_code::normal")}));
}

TEST_F(HttpServiceTest, ShutdownEndsOpenWebsockets)
{
    std::atomic<bool> left{false};
    WebsocketTestServer server([&](WebsocketTestPeer& peer) {
        peer.acceptUpgrade();
        // Becomes true only if the peer sees its connection end, which here has to come from
        // terminate, as the test never calls wsClose.
        left = peer.waitForEnd();
    });
    const int id = m_http.ws(urlOf(server), 10);
    waitForFinal("onWsOpen", id);
    m_http.terminate();
    EXPECT_TRUE(waitFor([&] { return left.load(); }));
}

} // namespace
