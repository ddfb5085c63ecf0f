// Game connections through proxies over loopback sockets: g_proxy from
// Lua, Lua protocols on the host "proxy", the loopback proxy server in
// front of the loopback game server.

#include <gtest/gtest.h>

#include <asio/error.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "common/gametestserver.h"
#include "common/proxytestserver.h"
#include "luanettest.h"
#include "net/proxymanager.h"

namespace {

using namespace std::chrono_literals;
using Seen = ProxyTestServer::Seen;

// The game server and the proxy server of a test are built with this same format, so both sides
// frame messages alike.
const GameFrameFormat Format{1098, false, false, false, {}};

// Pings every 40 ms; a session with nothing received for 400 ms ends.
ProxyIntervals shortIntervals()
{
    // The values keep the order of the defaults, from sessionCheck as the shortest up to
    // sessionTimeout. Six checks of 40 ms fit into the 250 ms of activeTimeout, so one late answer
    // does not count as silence, and with sessionCheck at 20 ms a timed-out session is noticed
    // soon after its 400 ms.
    ProxyIntervals intervals;
    intervals.check = 40ms;
    intervals.activeTimeout = 250ms;
    intervals.connectTimeout = 400ms;
    intervals.sessionCheck = 20ms;
    intervals.sessionTimeout = 400ms;
    return intervals;
}

// A game server that answers every body with the same body, until the
// client goes.
GameTestServer::Handler echo()
{
    // The loop and the handler end when readBody() gives an empty optional. Bodies go back
    // unchanged, so a string written with addString() can be read with getString() on return.
    return [](GameTestConnection& peer) {
        while (std::optional<std::string> body = peer.readBody())
            peer.sendFrame(*body);
    };
}

// Pings come by a timer, so their number differs from run to run. Without them the order of the
// rest is kept, and tests can count messages and index them: the opening at 0, then the data.
std::vector<Seen> withoutPings(const std::vector<Seen>& seen)
{
    std::vector<Seen> result;
    for (const Seen& message : seen) {
        if (message.kind != Seen::Ping)
            result.push_back(message);
    }
    return result;
}

// Fixture that runs g_proxy with short intervals. A test usually lists its proxies with
// addProxy(), then calls makeProtocol() and connect(), and drives the Lua globals from there.
class LuaProxyTest : public LuaNetTest
{
protected:
    void SetUp() override
    {
        // The base class comes first, and the intervals are set before init() starts the manager.
        // A test that needs others has to call terminate(), set them and call init() again.
        LuaNetTest::SetUp();
        g_proxy.setIntervals(shortIntervals());
        g_proxy.init();
    }

    void TearDown() override
    {
        // g_proxy outlives the test, so the default intervals and the maximum of 2 are put back
        // for the next one. The short poll gives events still queued a turn before the base class
        // tears down.
        g_proxy.terminate();
        g_proxy.setIntervals({});
        g_proxy.setMaxActiveProxies(2);
        pollFor(5ms);
        LuaNetTest::TearDown();
    }

    // Lists the front as a proxy and waits until it answered a ping.
    void addProxy(const ProxyTestServer& proxies, int front, int priority = 0)
    {
        const std::string key = "'127.0.0.1:" + std::to_string(proxies.port(front)) + "'";
        run("g_proxy.addProxy('127.0.0.1', " + std::to_string(proxies.port(front)) + ", " + std::to_string(priority) +
            ")");
        // A missing entry counts as 0 through "or 0", and a listed proxy that has not answered
        // also reports 0. Only a measured ping ends the wait.
        ASSERT_TRUE(pollUntil("(g_proxy.getProxies()[" + key + "] or 0) > 0")) << "the proxy never answered";
    }

    // A Lua protocol `p` whose received strings land in `received` and
    // events in `events`, and a function `say` that sends a string.
    void makeProtocol()
    {
        // Calling this again starts with empty tables and a new protocol. After a proxy connect,
        // events[1] is 'connect' and an error lands in events[2], which the tests wait for with
        // "#events == 2". onError keeps the code and drops the text, so checks compare numbers.
        run(R"(
            events, received = {}, {}
            p = Protocol.create()
            p.onConnect = function(self) events[#events + 1] = 'connect' end
            p.onError = function(self, text, code) events[#events + 1] = 'error ' .. code end
            p.onRecv = function(self, msg) received[#received + 1] = msg:getString() end
            function say(text)
                local msg = OutputMessage.create()
                msg:addString(text)
                p:send(msg)
            end
        )");
    }

    // The port is the game server's, also when the host is "proxy". The proxy's own port is known
    // only to g_proxy.
    void connect(const std::string& host, const GameTestServer& server)
    {
        run("p:connect('" + host + "', " + std::to_string(server.port()) + ")");
    }
};

TEST_F(LuaProxyTest, TheIntervalsAreTheKnownOnesUntilATestShortensThem)
{
    // A default-constructed value is checked, not what g_proxy uses, since SetUp() has already
    // given that the short intervals.
    const ProxyIntervals intervals;
    EXPECT_EQ(intervals.sessionCheck, 500ms);
    EXPECT_EQ(intervals.check, 2500ms);
    EXPECT_EQ(intervals.activeTimeout, 7500ms);
    EXPECT_EQ(intervals.connectTimeout, 12500ms);
    EXPECT_EQ(intervals.sessionTimeout, 30000ms);
}

TEST_F(LuaProxyTest, AProtocolTalksToTheGameServerThroughOneProxy)
{
    GameTestServer server(Format, echo());
    ProxyTestServer proxies(Format);
    // The delay sets the lower bound for the ping checked at the end of this test.
    proxies.setPongDelay(0, 15ms);
    addProxy(proxies, 0);
    makeProtocol();
    connect("proxy", server);
    // Nothing was polled since connect(), so onConnect must have run inside the call, without
    // waiting for the proxy or the game server.
    EXPECT_EQ(eval<std::string>("table.concat(events, ',')"), "connect") << "connected at once";
    // A proxy session has no Connection object, so nil here tells it from a direct connection.
    EXPECT_TRUE(eval<bool>("p:getConnection() == nil"));
    run("say('one') say('two') say('three')");
    ASSERT_TRUE(pollUntil("#received == 3"));
    EXPECT_EQ(eval<std::string>("table.concat(received, ',')"), "one,two,three");

    const std::vector<Seen> seen = withoutPings(proxies.received(0));
    // One opening and three data messages. The size is asserted because the lines below index up
    // to 3.
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[0].kind, Seen::Open);
    // The port given to p:connect() travels in the opening message, which tells the proxy where to
    // connect.
    EXPECT_EQ(seen[0].port, server.port());
    // Packet ids start at 1 and the opening sits at index 0, so the message at index id carries
    // packet id.
    for (uint32_t id = 1; id <= 3; ++id) {
        EXPECT_EQ(seen[id].kind, Seen::Data);
        EXPECT_EQ(seen[id].packetId, id);
        EXPECT_EQ(seen[id].sessionId, seen[0].sessionId);
    }
    EXPECT_GE(eval<int>("g_proxy.getPing()"), 15);
    run("p:disconnect()");
}

TEST_F(LuaProxyTest, ThroughTwoProxiesMessagesGoThroughBothAndArriveOnce)
{
    GameTestServer server(Format, echo());
    ProxyTestServer proxies(Format, 2);
    proxies.setPongDelay(0, 10ms);
    proxies.setPongDelay(1, 30ms);
    addProxy(proxies, 0);
    addProxy(proxies, 1);
    makeProtocol();
    connect("proxy", server);
    // Both proxies carry the session before anything is sent.
    ASSERT_TRUE(pollUntil([&] {
        // The opening is the one message besides pings that a proxy has seen so far.
        return withoutPings(proxies.received(0)).size() == 1 && withoutPings(proxies.received(1)).size() == 1;
    }));
    // A lost copy on one proxy comes through the other; a doubled one counts once.
    proxies.dropNext(0);
    // The two faults are on different fronts, so each message still has an intact way through.
    proxies.duplicateNext(1);
    run("say('one') say('two') say('three')");
    ASSERT_TRUE(pollUntil("#received == 3"));
    // A surplus copy would arrive late, so it gets 50 ms to show up before the counts are checked.
    pollFor(50ms);
    EXPECT_EQ(eval<std::string>("table.concat(received, ',')"), "one,two,three");
    // Each front receives three data messages, six in all, yet the game server must see three.
    EXPECT_EQ(proxies.forwarded(), 3) << "the game server got each message once";
    for (int front = 0; front < 2; ++front)
        EXPECT_EQ(withoutPings(proxies.received(front)).size(), 4u)
            << "open and three data messages through front " << front;
    // Front 0 answers after 10 ms and front 1 after 30 ms, so the overall ping has to equal the
    // entry of front 0.
    EXPECT_EQ(eval<int>("g_proxy.getPing()"),
              eval<int>("g_proxy.getProxies()['127.0.0.1:" + std::to_string(proxies.port(0)) + "']"))
        << "the lower ping";
    run("p:disconnect()");
}

TEST_F(LuaProxyTest, PacketsOneThreeTwoAreDeliveredInOrder)
{
    GameTestServer server(Format, [](GameTestConnection& peer) {
        // The body from the client is only the signal to start. All three frames are sent after
        // it, so they are the session's first three data packets.
        if (peer.readBody()) {
            // The body is a string as getString() reads it: a two-byte length, low byte first,
            // then the text. The size is passed explicitly because the zero byte would end a C
            // string: 2 + 3 = 5 here, 2 + 5 = 7 for "three".
            peer.sendFrame(std::string("\x03\x00one", 5));
            peer.sendFrame(std::string("\x03\x00two", 5));
            peer.sendFrame(std::string("\x05\x00three", 7));
        }
        // Returning would end the handler while frames may still be on their way, so it stays
        // until the client disconnects.
        peer.waitForClose();
    });
    ProxyTestServer proxies(Format);
    proxies.setPongDelay(0, 5ms);
    proxies.reorderNext(0);
    proxies.dropNext(0, 0);
    addProxy(proxies, 0);
    makeProtocol();
    connect("proxy", server);
    // The second is held back and follows the third.
    run("say('go')");
    ASSERT_TRUE(pollUntil("#received == 3"));
    // Packet 3 comes before packet 2, so the client has to keep "three" until "two" has been
    // delivered.
    EXPECT_EQ(eval<std::string>("table.concat(received, ',')"), "one,two,three");
    run("p:disconnect()");
}

TEST_F(LuaProxyTest, AJoiningProxyGetsTheOpeningThenTheUnacknowledgedDataInOrder)
{
    GameTestServer server(Format, echo());
    ProxyTestServer proxies(Format);
    proxies.setPongDelay(0, 5ms);
    // The protocol is made before any proxy is listed, unlike in the other tests, so everything
    // sent has to be kept by the session.
    makeProtocol();
    // No proxy is listed yet: the session waits with what it was given.
    connect("proxy", server);
    run("say('a') say('b') say('c')");
    // Long enough to show that the session survives without a proxy, and far below the 400 ms
    // after which it would time out.
    pollFor(30ms);
    addProxy(proxies, 0);
    ASSERT_TRUE(pollUntil("#received == 3"));
    EXPECT_EQ(eval<std::string>("table.concat(received, ',')"), "a,b,c");
    const std::vector<Seen> seen = withoutPings(proxies.received(0));
    // Exactly one opening and three data messages: what was kept is sent once, with ids 1 to 3 in
    // the order of the calls.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].kind, Seen::Open);
    for (uint32_t id = 1; id <= 3; ++id)
        EXPECT_EQ(seen[id].packetId, id);
    run("p:disconnect()");
}

TEST_F(LuaProxyTest, SilenceEndsTheSessionTimedOutThoughPingsGoOn)
{
    GameTestServer server(Format, echo());
    ProxyTestServer proxies(Format);
    proxies.setPongDelay(0, 5ms);
    addProxy(proxies, 0);
    makeProtocol();
    connect("proxy", server);
    // The last arrival, 'a' coming back, is after this.
    const auto sentAt = std::chrono::steady_clock::now();
    run("say('a')");
    ASSERT_TRUE(pollUntil("#received == 1"));
    // From here no data comes back through the front, but pings are still answered, so the proxy
    // itself stays usable and only the session falls silent.
    proxies.setSilent(0, true);
    const size_t pingsBefore = proxies.received(0).size();
    run("say('b')");
    ASSERT_TRUE(pollUntil("#events == 2", 5s));
    // sentAt lies before the last arrival, so the time since sentAt is at least the time of
    // silence. A session ended too early would fail here.
    EXPECT_GE(std::chrono::steady_clock::now() - sentAt, 400ms);
    EXPECT_EQ(eval<std::string>("events[2]"), "error " + std::to_string(int(asio::error::timed_out)));
    // In 400 ms about ten pings of 40 ms are due. Asking for five leaves room for a slow machine.
    EXPECT_GE(proxies.received(0).size(), pingsBefore + 5) << "pings went on";
    EXPECT_GT(eval<int>("g_proxy.getPing()"), 0);
}

TEST_F(LuaProxyTest, ACloseSessionFromAProxyEndsTheSessionWithEndOfFile)
{
    GameTestServer server(Format, echo());
    ProxyTestServer proxies(Format, 2);
    addProxy(proxies, 0);
    addProxy(proxies, 1);
    makeProtocol();
    connect("proxy", server);
    // Front 1 must have seen the opening, or it would have no session to close.
    ASSERT_TRUE(pollUntil([&] { return withoutPings(proxies.received(1)).size() == 1; }));
    // Front 0 still carries the session, yet a close from one proxy is enough to end it.
    proxies.closeSessions(1);
    ASSERT_TRUE(pollUntil("#events == 2"));
    EXPECT_EQ(eval<std::string>("events[2]"), "error " + std::to_string(int(asio::error::eof)));
    EXPECT_FALSE(eval<bool>("p:isConnected()"));
}

TEST_F(LuaProxyTest, ALuaDisconnectClosesTheSessionAtEveryProxyWithoutAnError)
{
    GameTestServer server(Format, echo());
    ProxyTestServer proxies(Format, 2);
    addProxy(proxies, 0);
    addProxy(proxies, 1);
    makeProtocol();
    connect("proxy", server);
    // Both fronts must know the session before the disconnect, so that each has the opening at
    // index 0 and the close at index 1.
    ASSERT_TRUE(pollUntil([&] {
        return withoutPings(proxies.received(0)).size() == 1 && withoutPings(proxies.received(1)).size() == 1;
    }));
    run("p:disconnect()");
    for (int front = 0; front < 2; ++front) {
        ASSERT_TRUE(pollUntil([&] { return withoutPings(proxies.received(front)).size() == 2; }));
        const Seen close = withoutPings(proxies.received(front))[1];
        EXPECT_EQ(close.kind, Seen::Close);
        // The close has to name the session that the opening on the same front announced.
        EXPECT_EQ(close.sessionId, withoutPings(proxies.received(front))[0].sessionId);
    }
    // An error event would come through polling, so it gets time to appear before the list is
    // compared.
    pollFor(50ms);
    EXPECT_EQ(eval<std::string>("table.concat(events, ',')"), "connect");
}

TEST_F(LuaProxyTest, RemovingASessionGivesItsCallbackEndOfFile)
{
    // The callback may run on another thread than the test, so the list is read and written under
    // the mutex.
    std::mutex mutex;
    std::vector<std::error_code> errors;
    const uint32_t id = g_proxy.addSession(7171, nullptr, [&](std::error_code error) {
        std::lock_guard lock(mutex);
        errors.push_back(error);
    });
    EXPECT_NE(id, 0u);
    g_proxy.removeSession(id);
    // The second call finds the session gone and must do nothing: the count below allows a single
    // callback.
    g_proxy.removeSession(id);
    ASSERT_TRUE(pollUntil([&] {
        std::lock_guard lock(mutex);
        return !errors.empty();
    }));
    // The wait above ends at the first callback. This one gives a second callback the time to show
    // itself.
    pollFor(50ms);
    std::lock_guard lock(mutex);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], asio::error::eof);
}

TEST_F(LuaProxyTest, LocalHostConnectsDirectlyOnlyWhileNoProxyIsListed)
{
    GameTestServer server(Format, echo());
    makeProtocol();
    connect("127.0.0.1", server);
    EXPECT_TRUE(eval<bool>("p:getConnection() ~= nil")) << "a direct connection";
    run("p:disconnect()");

    ProxyTestServer proxies(Format);
    addProxy(proxies, 0);
    // Same address and same protocol as above, but now a proxy is listed, so the connection
    // becomes a proxy session.
    connect("127.0.0.1", server);
    EXPECT_TRUE(eval<bool>("p:getConnection() == nil")) << "a proxy session";
    run("say('x')");
    ASSERT_TRUE(pollUntil("#received == 1"));
    run("p:disconnect()");
}

TEST_F(LuaProxyTest, TheListKeepsTheFirstOfAHostAndPortAndReportsEachProxy)
{
    ProxyTestServer proxies(Format, 2);
    proxies.setPongDelay(0, 20ms);
    // Front 1 never answers, so its ping stays 0. That is why it is listed with a plain call
    // below: addProxy() would wait for an answer in vain.
    proxies.setPongs(1, false);
    const std::string first = "127.0.0.1:" + std::to_string(proxies.port(0));
    const std::string second = "127.0.0.1:" + std::to_string(proxies.port(1));
    addProxy(proxies, 0, 100);
    // The same host and port again with priority 7. It must neither add an entry nor replace the
    // priority 100.
    run("g_proxy.addProxy('127.0.0.1', " + std::to_string(proxies.port(0)) + ", 7)");
    run("g_proxy.addProxy('127.0.0.1', " + std::to_string(proxies.port(1)) + ", 3)");
    pollFor(20ms);
    // The table is keyed by strings, for which Lua's # gives no count, so the entries are counted
    // with pairs().
    EXPECT_EQ(
        eval<int>("(function() local n = 0 for _ in pairs(g_proxy.getProxies()) do n = n + 1 end return n end)()"), 2);
    EXPECT_EQ(eval<int>("g_proxy.getProxies()['" + second + "']"), 0) << "never answered";
    // The 0 of the silent proxy must not win as the lowest ping.
    EXPECT_EQ(eval<int>("g_proxy.getPing()"), eval<int>("g_proxy.getProxies()['" + first + "']"))
        << "unmeasured pings are left out";

    const std::string info = eval<std::string>("g_proxy.getProxiesDebugInfo()['" + first + "']");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(
        info, match,
        std::regex(R"(P: (\d+) RP: (\d+) In: (\d+) \((\d+)\)  Out: (\d+) \((\d+)\) Conns: 1 Sess: 0 R: 127\.0\.0\.1)")))
        << info;
    // P is the real ping RP plus the priority: a ping of 20 with priority 100 shows as P: 120 RP:
    // 20. With the second priority the difference would be 7.
    EXPECT_EQ(std::stoi(match[1]) - std::stoi(match[2]), 100) << "the first priority stays";
    EXPECT_GE(std::stoi(match[3]), 1);
    // The number in brackets is the bytes of the messages counted before it, so three pongs give
    // In: 3 (42).
    EXPECT_EQ(std::stoi(match[4]), 14 * std::stoi(match[3])) << "pongs of 2 + 12 bytes";

    run("g_proxy.removeProxy('127.0.0.1', " + std::to_string(proxies.port(0)) + ")");
    EXPECT_TRUE(eval<bool>("g_proxy.getProxies()['" + first + "'] == nil"));
    run("g_proxy.clear()");
    EXPECT_TRUE(eval<bool>("next(g_proxy.getProxies()) == nil"));
}

// The copy of a game message that claims more than arrived would read
// past the message: the proxy drops the connection and connects again.
TEST_F(LuaProxyTest, DataOverrunningItsMessageDisconnectsTheProxy)
{
    ProxyTestServer proxies(Format);
    addProxy(proxies, 0);
    // This holds the Lua expression, not its result, so each eval() and poll below reads the
    // current state.
    const std::string info = "g_proxy.getProxiesDebugInfo()['127.0.0.1:" + std::to_string(proxies.port(0)) + "']";
    // The space after the 1 keeps a count such as 10 from matching.
    EXPECT_NE(eval<std::string>(info).find("Conns: 1 "), std::string::npos);
    proxies.sendOverrunningData(0);
    // A second accept at the front shows that the client dropped the first connection and came
    // back. The client's own count may follow a little later, so it is polled for separately.
    ASSERT_TRUE(pollUntil([&] { return proxies.accepted(0) == 2; }, 5s)) << eval<std::string>(info);
    EXPECT_TRUE(pollUntil(info + ":find('Conns: 2 ') ~= nil")) << eval<std::string>(info);
}

TEST_F(LuaProxyTest, TheMaximumOfActiveProxiesIsAtLeastOne)
{
    // Zero and a negative number are both raised to 1, while the 3 below is taken as it is.
    for (const int count : {0, -3}) {
        run("g_proxy.setMaxActiveProxies(" + std::to_string(count) + ")");
        EXPECT_EQ(g_proxy.getMaxActiveProxies(), 1);
    }
    run("g_proxy.setMaxActiveProxies(3)");
    EXPECT_EQ(g_proxy.getMaxActiveProxies(), 3);
}

// With one proxy at a time the session stays on its proxy until it stops
// answering, then moves to the other, which gets what is unacknowledged.
TEST_F(LuaProxyTest, WithOneAtATimeASessionMovesOnlyWhenItsProxyLeavesActive)
{
    GameTestServer server(Format, echo());
    ProxyTestServer proxies(Format, 2);
    proxies.setPongDelay(0, 5ms);
    proxies.setPongDelay(1, 60ms);
    // The session hears nothing until it moves: it must not end first.
    ProxyIntervals intervals = shortIntervals();
    // Well above the 5 s that the wait for the move may take.
    intervals.sessionTimeout = 10s;
    g_proxy.terminate();
    g_proxy.setIntervals(intervals);
    g_proxy.init();
    run("g_proxy.setMaxActiveProxies(1)");
    // Only the slow proxy is listed when the session starts, so the session has to begin there.
    addProxy(proxies, 1);
    makeProtocol();
    connect("proxy", server);
    ASSERT_TRUE(pollUntil([&] { return withoutPings(proxies.received(1)).size() == 1; }));
    addProxy(proxies, 0);
    // Time for at least two checks of 40 ms, in which a wrong switch to the faster proxy would
    // show.
    pollFor(100ms);
    EXPECT_TRUE(withoutPings(proxies.received(0)).empty()) << "a faster proxy does not take over";

    // Both are needed: without pongs the proxy drops out of the active ones after 250 ms, and its
    // silence keeps 'a' from being answered there first.
    proxies.setPongs(1, false);
    proxies.setSilent(1, true);
    run("say('a')");
    ASSERT_TRUE(pollUntil([&] { return !withoutPings(proxies.received(0)).empty(); }, 5s));
    ASSERT_TRUE(pollUntil("#received == 1"));
    EXPECT_EQ(eval<std::string>("received[1]"), "a");
    const std::vector<Seen> seen = withoutPings(proxies.received(0));
    EXPECT_EQ(seen[0].kind, Seen::Open);
    ASSERT_GE(seen.size(), 2u);
    // The resent message keeps the packet id it got for the first proxy, by which copies can be
    // recognised.
    EXPECT_EQ(seen[1].packetId, 1u);
    run("p:disconnect()");
}

} // namespace
