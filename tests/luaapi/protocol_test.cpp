// Lua protocols against the loopback game server: the Lua classes
// Protocol, InputMessage and OutputMessage over real connections.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/gametestserver.h"
#include "common/rawdeflate.h"
#include "core/logger.h"
#include "events/eventdispatcher.h"
#include "features/gamefeatures.h"
#include "lua/luainterface.h"
#include "lua/luavaluecasts.h"
#include "luaapi/arearegistrations.h"
#include "net/connection.h"

namespace {

using namespace std::chrono_literals;

// The same four words are written out in the Lua script that calls setXteaKey; both ends must
// agree or the server's frames will not decrypt.
const std::array<uint32_t, 4> Key{0x01020304, 0x05060708, 0x090a0b0c, 0x0d0e0f10};

// Plays the logic thread for Lua protocols: the test thread runs the scripts and polls the
// connections, while a GameTestServer handler plays the peer. Log lines are gathered in m_logs
// under a mutex.
class LuaProtocolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GameFeatures::installNetworkSources();
        // The log callback runs on the logic thread's dispatcher.
        g_dispatcher.init();
        g_lua.init();
        luaapi::registerNetworkLuaApi();
        g_logger.setOnLog([this](Fw::LogLevel, const std::string& text, int64_t) {
            std::lock_guard lock(m_logMutex);
            m_logs.push_back(text);
        });
    }

    void TearDown() override
    {
        // Order matters here. Dropped protocols are collected while Lua is still open, the log
        // callback goes before the fixture it captures does, and the last poll comes after closing
        // the state, which can release further connections. The version and world name are global
        // and would otherwise carry over.
        run("collectgarbage()");
        g_logger.setOnLog(nullptr);
        g_lua.closeLuaState();
        Connection::poll();
        g_gameFeatures.setClientVersion(0);
        g_gameFeatures.setWorldName("");
    }

    void run(const std::string& code) { g_lua.runBuffer(code, "=test"); }

    template<typename T>
    T eval(const std::string& expression)
    {
        g_lua.evaluateExpression(expression);
        return g_lua.popValue<T>();
    }

    // Polls the connections, as the logic thread does, until the Lua
    // expression is true.
    bool pollUntil(const std::string& expression, std::chrono::milliseconds limit = 10s)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        // The condition is tested before the deadline, so an expression that is already true
        // succeeds without a poll.
        while (!eval<bool>(expression)) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            pollOnce();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    static void pollOnce()
    {
        // Connections go first, so that work they queue on the dispatcher can run in the same
        // turn.
        Connection::poll();
        g_dispatcher.poll();
    }

    void pollFor(std::chrono::milliseconds time)
    {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) {
            pollOnce();
            std::this_thread::sleep_for(1ms);
        }
    }

    bool logged(const std::string& text)
    {
        // Matches any part of a line. Lines are kept for the whole test, so a test with several
        // cases needs a distinct text for each.
        std::lock_guard lock(m_logMutex);
        for (const std::string& line : m_logs) {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    // A Lua protocol `p` that records its events in `events` and reads the
    // string at the start of every message into `received`, then waits
    // for the next one.
    void makeProtocol(const std::string& setup = "")
    {
        // The setup text runs last, so a handler assigned in it replaces the default one. Each
        // call starts with fresh tables and a new p, which lets a loop count events from zero. The
        // default onRecv asks again after every message, because one recv call delivers one
        // message.
        run(R"(
            events, received = {}, {}
            p = Protocol.create()
            p.onConnect = function(self) events[#events + 1] = 'connect' end
            p.onError = function(self, text, code) events[#events + 1] = 'error ' .. text .. ' ' .. code end
            p.onRecv = function(self, msg)
                received[#received + 1] = msg:getString()
                self:recv()
            end
        )" + setup);
    }

    void connect(const GameTestServer& server) { run("p:connect('127.0.0.1', " + std::to_string(server.port()) + ")"); }

    std::mutex m_logMutex;
    std::vector<std::string> m_logs;
};

// A message body of one u16-prefixed string.
std::string stringBody(const std::string& text)
{
    // The length goes low byte first: "x1" becomes 02 00 78 31. Two bytes hold lengths up to
    // 65535.
    std::string body;
    body.push_back(static_cast<char>(text.size() & 0xff));
    body.push_back(static_cast<char>(text.size() >> 8));
    return body + text;
}

TEST_F(LuaProtocolTest, TheWorldNameLineGoesFirstAndOneTurnsSendsLeaveInOneSegment)
{
    g_gameFeatures.setClientVersion(1200);
    g_gameFeatures.setWorldName("Valoria");
    // These are declared before the server, so they are destroyed after it; its handler writes to
    // them by reference.
    std::mutex mutex;
    std::optional<std::string> line;
    std::vector<size_t> chunks;
    std::vector<std::optional<std::string>> bodies;
    std::vector<std::string> sequences;
    GameTestServer server({1200, false, true, false, {}}, [&](GameTestConnection& peer) {
        std::vector<size_t> seen;
        std::optional<std::string> firstLine = peer.readLine(&seen);
        // Three frames of 2 + 4 + 5 bytes.
        std::optional<std::string> frames = peer.readBytes(33, &seen);
        std::lock_guard lock(mutex);
        line = firstLine;
        chunks = seen;
        // Each frame is 11 bytes, a 2-byte header, a 4-byte sequence number and a 5-byte body, so
        // the sequence starts at offset 2. If the read failed nothing is stored, and the size
        // check below ends the test before any body is indexed.
        for (size_t at = 0; frames && at < frames->size(); at += 11) {
            bodies.push_back(peer.framer().unframe(frames->substr(at, 11)));
            sequences.push_back(frames->substr(at + 2, 4));
        }
    });
    makeProtocol(R"(
        p.onConnect = function(self)
            events[#events + 1] = 'connect'
            for i = 1, 3 do
                local msg = OutputMessage.create()
                msg:addU8(i)
                msg:addString('x' .. i)
                self:send(msg)
                assert(msg:getMessageSize() == 0, 'send resets the message')
            end
        end
    )");
    connect(server);
    ASSERT_TRUE(pollUntil("#events == 1"));
    EXPECT_EQ(eval<std::string>("events[1]"), "connect");
    ASSERT_TRUE(pollUntil("p:isConnected()"));
    pollFor(50ms);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Waits for the handler to finish, since it stores its findings only at its end.
    while (server.served() == 0 && std::chrono::steady_clock::now() < deadline)
        pollFor(5ms);
    std::lock_guard lock(mutex);
    EXPECT_EQ(line, "Valoria\n");
    EXPECT_EQ(chunks, std::vector<size_t>{8 + 33}) << "the line and the three frames in one write";
    ASSERT_EQ(bodies.size(), 3u);
    // One byte for i, the length 2 low byte first, then the text. The explicit 5 is needed because
    // the literal contains a zero byte.
    EXPECT_EQ(bodies[0], std::string("\x01\x02\x00x1", 5));
    EXPECT_EQ(bodies[2], std::string("\x03\x02\x00x3", 5));
    EXPECT_EQ(sequences, (std::vector<std::string>{std::string("\0\0\0\0", 4), std::string("\1\0\0\0", 4), std::string("\2\0\0\0", 4)}))
        << "the unframed line takes no sequence number";
}

TEST_F(LuaProtocolTest, MessagesArriveInOnRecvPlainAndCompressedInBothModes)
{
    // The server reads a line first in this version too, although the test sets no world name.
    g_gameFeatures.setClientVersion(1405);
    const GameFrameFormat format{1405, true, true, true, Key};
    const std::string sentence = "a sentence that the next compressed frame only refers back to";
    for (bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "whole messages" : "one continuous stream");
        const std::vector<std::string> compressed =
            rawDeflate({stringBody(sentence), stringBody(sentence), stringBody("end")}, whole);
        if (!whole) {
            // The 63-byte body shrinks this far only by pointing into the previous frame, so the
            // receiver has to keep its inflate state from one frame to the next.
            EXPECT_LT(compressed[1].size(), 16u) << "the second frame is a back-reference";
        }
        GameTestServer server(format, [&](GameTestConnection& peer) {
            if (!peer.readLine())
                return;
            peer.sendFrame(stringBody("plain"));
            for (const std::string& frame : compressed)
                peer.sendFrame(frame, true);
            // Keeps the server's end open until the client disconnects, so the checks do not race
            // with a close from the peer.
            peer.waitForClose();
        });
        makeProtocol(R"(
            p:enableChecksum()
            p:enableXteaEncryption()
            p:setXteaKey(0x01020304, 0x05060708, 0x090a0b0c, 0x0d0e0f10)
            p.onConnect = function(self) events[#events + 1] = 'connect' self:recv() end
        )");
        EXPECT_EQ(eval<std::string>("table.concat(p:getXteaKey(), ',')"), "16909060,84281096,151653132,219025168");
        connect(server);
        // One plain message and three compressed ones, all over the same connection.
        ASSERT_TRUE(pollUntil("#received == 4"));
        EXPECT_EQ(eval<std::string>("received[1]"), "plain");
        EXPECT_EQ(eval<std::string>("received[2]"), sentence);
        EXPECT_EQ(eval<std::string>("received[3]"), sentence);
        EXPECT_EQ(eval<std::string>("received[4]"), "end");
        run("p:disconnect()");
        EXPECT_FALSE(eval<bool>("p:isConnected()"));
    }
}

// One malformed frame with the log text it must cause. The checksum flag sets both the server's
// format and whether the Lua protocol enables checksums.
struct BadStartCase
{
    const char* name;
    uint16_t version;
    bool checksum;
    std::string frame;
    const char* log;
};

TEST_F(LuaProtocolTest, BadFramesAreLoggedAndStopTheReceiving)
{
    GameTestFramer checksums({1098, true, false, false, {}});
    std::string corrupted = checksums.frame(stringBody("hello"));
    // Flipping one bit leaves the header's size intact, so only the checksum can fail.
    corrupted.back() ^= 0x20;
    // At version 1405 the header counts 8-byte blocks, low byte first, and the size is the count
    // times 8 plus 4: 00 20 is 8192, giving 65540, and ff 1f is 8191, giving 65532. At 1098 the
    // header is a plain size.
    const BadStartCase cases[] = {
        {"bad checksum", 1098, true, corrupted, "got a network message with invalid checksum, header: "},
        {"block count 8192", 1405, true, std::string("\x00\x20", 2) + std::string(64, 'z'), "invalid packet size = 65540"},
        // Without the checksum the header ends 4 bytes later: 65,532 bytes no longer fit behind it.
        {"block count 8191 behind a short header", 1405, false, std::string("\xff\x1f", 2) + std::string(64, 'z'),
         "invalid packet size = 65532"},
        {"frame size 0", 1098, true, std::string("\x00\x00", 2) + std::string(64, 'z'), "invalid packet size = 0"},
    };
    for (const BadStartCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_gameFeatures.setClientVersion(c.version);
        GameTestServer server({c.version, c.checksum, false, false, {}}, [&](GameTestConnection& peer) {
            if (c.version >= 1200 && !peer.readLine())
                return;
            // Sent raw, without the framer. The valid frame behind it would reach onRecv if
            // receiving went on.
            peer.send(c.frame);
            peer.sendFrame(stringBody("never read"));
            peer.waitForClose();
        });
        makeProtocol(std::string(c.checksum ? "p:enableChecksum()" : "")
                     + " p.onConnect = function(self) events[#events + 1] = 'connect' self:recv() end");
        connect(server);
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!logged(c.log) && std::chrono::steady_clock::now() < deadline)
            pollFor(5ms);
        EXPECT_TRUE(logged(c.log));
        // Gives that second frame time to arrive before the count is checked.
        pollFor(50ms);
        EXPECT_EQ(eval<int>("#received"), 0);
        EXPECT_TRUE(eval<bool>("p:isConnected()")) << "the connection stays open";
        run("p:disconnect()");
    }
}

TEST_F(LuaProtocolTest, AResetGivesOneOnError)
{
    g_gameFeatures.setClientVersion(1098);
    GameTestServer server({1098, false, false, false, {}}, [](GameTestConnection& peer) {
        peer.readBytes(1);
        peer.reset();
    });
    // This onConnect records nothing, so events holds errors only. The receive is pending before
    // the send makes the server reset, so both operations may meet the broken connection.
    makeProtocol(R"(
        p.onConnect = function(self)
            self:recv()
            local msg = OutputMessage.create()
            msg:addU8(7)
            self:send(msg)
        end
    )");
    connect(server);
    ASSERT_TRUE(pollUntil("#events == 1"));
    // Leaves time for a second onError, which would raise the count above 1.
    pollFor(100ms);
    EXPECT_EQ(eval<int>("#events"), 1);
    // 104 is ECONNRESET on Linux.
    EXPECT_EQ(eval<std::string>("events[1]"), "error Connection reset by peer 104");
    EXPECT_FALSE(eval<bool>("p:isConnected()"));
    EXPECT_TRUE(eval<bool>("p:getConnection() == nil"));
}

TEST_F(LuaProtocolTest, AProxyHostOpensASessionAtOnceAndADirectReconnectConnectsAgain)
{
    g_gameFeatures.setClientVersion(1098);
    GameTestServer server({}, [](GameTestConnection& peer) { peer.waitForClose(); });
    makeProtocol();
    EXPECT_TRUE(eval<bool>("p:getConnection() == nil"));
    // The event is there without a single poll: for this host onConnect runs inside connect
    // itself. The direct connection below stays in the connecting state until it is polled.
    run("p:connect('0.0.0.0', 7171)");
    EXPECT_EQ(eval<int>("#events"), 1) << "onConnect at once";
    EXPECT_TRUE(eval<bool>("p:isConnected()"));
    EXPECT_FALSE(eval<bool>("p:isConnecting()"));
    run("p:recv()");
    run("p:disconnect()");
    EXPECT_FALSE(eval<bool>("p:isConnected()"));

    connect(server);
    EXPECT_TRUE(eval<bool>("p:isConnecting()"));
    ASSERT_TRUE(pollUntil("#events == 2"));
    EXPECT_TRUE(eval<bool>("p:isConnected()"));
    // The address is held with its first octet in the lowest byte: 7F 00 00 01 is 127.0.0.1.
    EXPECT_EQ(eval<uint32_t>("p:getConnection():getIp()"), 0x0100007Fu);
    run("p:disconnect()");
    connect(server);
    ASSERT_TRUE(pollUntil("#events == 3"));
    EXPECT_EQ(eval<std::string>("table.concat(events, ',')"), "connect,connect,connect");
    run("p:disconnect()");
}

TEST_F(LuaProtocolTest, MessagesFromLuaKeepToTheirBuffers)
{
    g_gameFeatures.setClientVersion(1098);
    // Values checked from C++ are globals, since locals end with the script. setBuffer leaves the
    // read position at the end, hence 2 read and 0 unread, and skipBytes(-2) moves it back to the
    // start. getU8 then takes the 1, leaving a single byte, too few for getU16.
    run(R"(
        local msg = OutputMessage.create()
        msg:addU16(0x1234)
        msg:addString('ab')
        out = msg:getBuffer()
        ok, err = pcall(function() msg:addString(string.rep('s', 65537)) end)
        local input = InputMessage.create()
        input:setBuffer('\1\2')
        sizes = { input:getMessageSize(), input:getReadSize(), input:getUnreadSize() }
        atEnd = input:eof()
        input:skipBytes(-2)
        first = input:getU8()
        readOk, readErr = pcall(function() input:getU16() end)
    )");
    // The buffer holds the body alone, without a frame header: 0x1234 low byte first, then the
    // length 2 and "ab".
    EXPECT_EQ(eval<std::string>("out"), std::string("\x34\x12\x02\x00\x61\x62", 6));
    EXPECT_FALSE(eval<bool>("ok"));
    EXPECT_NE(eval<std::string>("err").find("string length > 65536"), std::string::npos);
    EXPECT_EQ(eval<std::string>("table.concat(sizes, ',')"), "2,2,0");
    EXPECT_TRUE(eval<bool>("atEnd"));
    EXPECT_EQ(eval<int>("first"), 1);
    EXPECT_NE(eval<std::string>("readErr").find("InputMessage eof reached"), std::string::npos);
}

} // namespace
