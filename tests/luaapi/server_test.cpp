// The Lua class Server: accepts on a loopback port, with Lua protocols as
// the clients and as the readers of what was accepted.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/logcapture.h"
#include "luanettest.h"
#include "net/connection.h"

namespace {

using namespace std::chrono_literals;

// A port nothing listens on right now.
int freePort()
{
    // The address has port 0, so bind() lets the system choose a free port and getsockname() reads
    // back which one. The socket is closed before the return, so that a server can bind the port.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    // The socket address holds the port in network byte order.
    return ntohs(address.sin_port);
}

// Fixture that picks a free port for each test and gives it to the scripts as the global `port`,
// used by the server and its clients alike.
class LuaServerTest : public LuaNetTest
{
protected:
    void SetUp() override
    {
        LuaNetTest::SetUp();
        m_port = freePort();
        run("port = " + std::to_string(m_port));
    }

    // A server `s` whose accepts land in `accepted` as {connection, text, value}.
    void makeServer()
    {
        // Setting onAccept after the create is early enough, since nothing is accepted before
        // acceptNext(). If the port cannot be bound, s is nil and the script fails at that line.
        run(R"(
            accepted = {}
            s = Server.create(port)
            s.onAccept = function(server, connection, text, value)
                assert(server == s)
                accepted[#accepted + 1] = {connection = connection, text = text, value = value}
            end
        )");
    }

    int m_port{0};
};

TEST_F(LuaServerTest, EachAcceptNextTakesOneClientAndAProtocolReadsIt)
{
    makeServer();
    ASSERT_TRUE(eval<bool>("s ~= nil and s:isOpen()"));
    // Two accepts are requested before two clients connect. Each client sends its greeting from
    // onConnect, and the table `clients` keeps them referenced while the test polls.
    run(R"(
        s:acceptNext()
        s:acceptNext()
        clients = {}
        for i = 1, 2 do
            local client = Protocol.create()
            client.onConnect = function(self)
                local msg = OutputMessage.create()
                msg:addString('hello ' .. i)
                self:send(msg)
            end
            client:connect('127.0.0.1', port)
            clients[i] = client
        end
    )");
    ASSERT_TRUE(pollUntil("#accepted == 2"));
    // Leaves time for a surplus onAccept, which the wait for two would not notice.
    pollFor(20ms);
    EXPECT_EQ(eval<int>("#accepted"), 2) << "one onAccept per acceptNext";
    for (int i = 1; i <= 2; ++i) {
        const std::string entry = "accepted[" + std::to_string(i) + "]";
        EXPECT_EQ(eval<int>(entry + ".value"), 0);
        const auto connection = eval<std::shared_ptr<Connection>>(entry + ".connection");
        ASSERT_TRUE(connection);
        EXPECT_TRUE(connection->isConnected());
        EXPECT_FALSE(connection->isConnecting());
        EXPECT_EQ(connection->getIp(), 0x0100007Fu);
    }

    // An accepted connection does not read by itself: a protocol takes it over with
    // setConnection() and asks for a message with recv().
    run(R"(
        received = {}
        reader = Protocol.create()
        reader.onRecv = function(self, msg) received[#received + 1] = msg:getString() end
        reader:setConnection(accepted[1].connection)
        reader:recv()
    )");
    ASSERT_TRUE(pollUntil("#received == 1"));
    // Which client is accepted first is not fixed, so either greeting will do.
    EXPECT_TRUE(eval<bool>("received[1] == 'hello 1' or received[1] == 'hello 2'")) << eval<std::string>("received[1]");
    run("for _, c in ipairs(clients) do c:disconnect() end reader:disconnect() s:close()");
}

TEST_F(LuaServerTest, APortInUseGivesNilAndTheReason)
{
    makeServer();
    ASSERT_TRUE(eval<bool>("s ~= nil"));
    // Created after the first server, so it holds only what the second create logs.
    LogCapture log;
    EXPECT_TRUE(eval<bool>("Server.create(port) == nil"));
    EXPECT_EQ(log.count("Failed to initialize server: bind: Address already in use"), 1u) << log.text();
    run("s:close()");
}

TEST_F(LuaServerTest, CloseAbortsThePendingAcceptOnceAndASecondCloseIsAnError)
{
    makeServer();
    run("s:acceptNext()");
    // Lets the accept become pending before it is aborted.
    pollFor(10ms);
    run("s:close()");
    EXPECT_FALSE(eval<bool>("s:isOpen()"));
    // The aborted accept is still reported through onAccept, with an error value and a connection
    // that never connected.
    ASSERT_TRUE(pollUntil("#accepted == 1"));
    pollFor(20ms);
    EXPECT_EQ(eval<int>("#accepted"), 1);
    EXPECT_EQ(eval<int>("accepted[1].value"), ECANCELED);
    EXPECT_EQ(eval<std::string>("accepted[1].text"), "Operation aborted.");
    const auto connection = eval<std::shared_ptr<Connection>>("accepted[1].connection");
    ASSERT_TRUE(connection);
    EXPECT_FALSE(connection->isConnected());

    // The second close raises a Lua error, which pcall() turns into the globals ok and err.
    run("ok, err = pcall(function() s:close() end)");
    EXPECT_FALSE(eval<bool>("ok"));
    EXPECT_NE(eval<std::string>("err").find("exception: cancel: Bad file descriptor"), std::string::npos)
        << eval<std::string>("err");
}

// An "onAccept" that accepts again after a close must not loop on errors.
TEST_F(LuaServerTest, AcceptNextOnAClosedServerStartsNothing)
{
    makeServer();
    // This replaces the onAccept of makeServer(). The close aborts the pending accept, which calls
    // onAccept once, and its acceptNext() then finds the server closed and only logs.
    run(R"(
        s.onAccept = function(server, connection, text, value)
            accepted[#accepted + 1] = {value = value}
            server:acceptNext()
        end
        s:acceptNext()
        s:close()
    )");
    // The capture can start after the script because onAccept runs during the polling below, not
    // inside s:close().
    LogCapture log;
    pollFor(50ms);
    EXPECT_EQ(eval<int>("#accepted"), 1);
    EXPECT_EQ(log.count("Server::acceptNext: the server is closed"), 1u) << log.text();
}

} // namespace
