/*
 * Runs client sessions against a scripted server in the same process and compares the exact list
 * of reports each conversation yields. Client posts every session call to an I/O context run by
 * one thread; the session's callback appends to a list under a mutex, and the test polls copies of
 * it. Server scripts hand back what they saw through atomics, a mutex, or a plain variable that is
 * read only after an atomic set later. The parameterized tests hold the same conversations over ws
 * and wss, while the others cover refused upgrades, failed connections, certificates and idle
 * time-outs.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <fmt/format.h>
#include <stdlib.h>

#include "common/tempdir.h"
#include "common/waitfor.h"
#include "common/testca.h"
#include "http/websocketsession.h"
#include "common/websockettestserver.h"

// Lets a failed comparison of reports print type names. It stands outside the unnamed namespace
// because argument-dependent lookup from inside GoogleTest does not search that one.
std::ostream& operator<<(std::ostream& out, WebsocketCallbackType type)
{
    // Indexed by the enumerator's number, so the names must keep the enum's order: a type added
    // there needs its name here at the same position.
    static const char* const names[] = {"Open", "Message", "Error", "Close"};
    return out << names[static_cast<int>(type)];
}

namespace {

using Type = WebsocketCallbackType;
using Report = std::pair<Type, std::string>;

// A session on an I/O context of its own thread, and the reports it made.
class Client
{
public:
    // The work guard is built before the thread starts, so run() does not return at once for lack
    // of work. The thread also starts before the members declared after it exist; that holds
    // because the handlers using them are posted by open() at the earliest, once construction is
    // over.
    Client() : m_work(m_context.get_executor()), m_thread([this] { m_context.run(); }) {}
    ~Client()
    {
        asio::post(m_context, [this] { m_session.reset(); });
        m_work.reset();
        // Makes run() return even while a session still has timers or socket operations pending,
        // so a test never sits out a ten-second time-out here.
        m_context.stop();
        // Must come before the members go, since running handlers use them. They are then
        // destroyed in reverse order of declaration, so a session still held is released before
        // the context it was created on.
        m_thread.join();
    }

    // Has to be the first call on a Client: the other calls dereference m_session, which is set
    // here. The URL and options are copied into the handler because the caller may have moved on
    // by the time it runs.
    void open(const std::string& url, WebsocketOptions options = generous())
    {
        asio::post(m_context, [this, url, options] {
            m_session = WebsocketSession::create(m_context, url, options, [this](Type type, std::string_view text) {
                std::lock_guard lock(m_mutex);
                // The text arrives as a view, so the pair builds its own string, which stays valid
                // after the callback returns.
                m_reports.emplace_back(type, text);
            });
            m_session->start();
        });
    }
    void send(std::string message)
    {
        // Handlers posted from the test thread run in the order posted, so a send right after
        // open() finds the session created, though not yet connected. The lambda is mutable so
        // that the captured string can be moved on instead of copied again.
        asio::post(m_context, [this, message = std::move(message)]() mutable { m_session->send(std::move(message)); });
    }
    void close()
    {
        asio::post(m_context, [this] { m_session->close(); });
    }
    void abort()
    {
        // Queued like send() and close(), so it takes effect after the calls made before it, not
        // ahead of them.
        asio::post(m_context, [this] { m_session->abort(); });
    }

    // A time-out that a loaded machine (or a sanitizer build) stays well within.
    static WebsocketOptions generous()
    {
        WebsocketOptions options;
        options.timeoutSeconds = 10;
        return options;
    }

    std::vector<Report> reports()
    {
        // Returns a copy made under the lock, so the test can compare it at leisure while the I/O
        // thread appends more.
        std::lock_guard lock(m_mutex);
        return m_reports;
    }
    bool waitForReports(size_t count)
    {
        // More reports than asked for also satisfy the wait; two that arrive between polls cannot
        // make it miss its mark.
        return waitFor([&] { return reports().size() >= count; });
    }
    // The reports once `count` arrived and a little longer, so extra ones show.
    std::vector<Report> settledReports(size_t count)
    {
        // The result is not checked: if reports are lacking, the caller's comparison fails and
        // prints those that did arrive.
        waitForReports(count);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        return reports();
    }

private:
    asio::io_context m_context;
    asio::executor_work_guard<asio::io_context::executor_type> m_work;
    std::thread m_thread;
    // Touched only by handlers on the I/O thread until that thread is joined, so it needs no lock.
    WebsocketSessionPtr m_session;
    std::mutex m_mutex;
    // Written on the I/O thread and read on the test thread, on both sides under m_mutex.
    std::vector<Report> m_reports;
};

const Report Opened{Type::Open, "code::websocket_open"};
const Report Closed{Type::Close, "close_code::normal"};

Report message(std::string text)
{
    // Taking a std::string rather than a character pointer lets expected payloads hold zero bytes.
    return {Type::Message, std::move(text)};
}

std::string urlOf(const WebsocketTestServer& server, const char* scheme = "ws", const char* host = "localhost")
{
    // The default host matches the DNS name the test certificates are issued for, which the TLS
    // runs depend on. The path and query come back in the request line that the echo test checks.
    return fmt::format("{}://{}:{}/chat?room=1", scheme, host, server.port());
}

// Echoes every data frame until the client sends a close frame, then
// answers it and waits for the client to leave.
struct EchoServer
{
    // Guards the fields below. It is held only to copy data and never across a blocking read, so
    // the test can look at them while serve() is running.
    std::mutex mutex;
    std::string request;
    std::string serverName;
    std::vector<websocket::Frame> frames;
    bool clientLeft{false};

    void serve(WebsocketTestPeer& peer)
    {
        const std::string upgrade = peer.acceptUpgrade();
        {
            std::lock_guard lock(mutex);
            request = upgrade;
            serverName = peer.serverName();
        }
        while (std::optional<websocket::Frame> frame = peer.readFrame()) {
            {
                std::lock_guard lock(mutex);
                // Stored before the echo is written, so once the client has reported an echo, its
                // frame is already in the list. The closing frame is stored too, ahead of the
                // break.
                frames.push_back(*frame);
            }
            if (frame->opcode == websocket::OpcodeClose)
                break;
            // 0x80 is the bit marking a final frame and the low bits repeat the opcode, so a text
            // frame with opcode 1 goes back as 0x81.
            peer.write(WebsocketTestPeer::frame(0x80 | frame->opcode, frame->payload));
        }
        // Blocks, so it runs before the lock is taken; only its result is stored under it.
        const bool left = peer.waitForEnd();
        std::lock_guard lock(mutex);
        clientLeft = left;
    }
};

// Plain and TLS runs of the same conversations; TLS trusts a test authority
// through the system's certificate file variable.
class WebsocketTransport : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        // A plain run leaves both optionals empty, which makes tls() return null.
        if (!GetParam())
            return;
        m_ca.emplace();
        m_identity = m_ca->issue({"DNS:localhost"});
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the variable names it. Both steps must precede the session, which has to find the
        // authority when it sets up TLS.
        std::ofstream(m_dir.path() / "ca.pem") << m_ca->certificatePem();
        ::setenv("SSL_CERT_FILE", (m_dir.path() / "ca.pem").c_str(), 1);
    }
    // The variable belongs to the whole process and would otherwise point later tests at a removed
    // directory. Unsetting it after a plain run, where it was never set, does nothing.
    void TearDown() override { ::unsetenv("SSL_CERT_FILE"); }

    // Points into the fixture, which outlives the servers local to a test body.
    const TlsIdentity* tls() const { return m_identity ? &*m_identity : nullptr; }
    const char* scheme() const { return GetParam() ? "wss" : "ws"; }

    TempDir m_dir;
    std::optional<TestCa> m_ca;
    std::optional<TlsIdentity> m_identity;
};

TEST_P(WebsocketTransport, EchoesMessagesSentBeforeAndAfterOpenAndClosesCleanly)
{
    // Declared before the server, so it is destroyed after the server whose callback refers to it.
    EchoServer echo;
    WebsocketTestServer server([&](WebsocketTestPeer& peer) { echo.serve(peer); }, tls());
    Client client;
    client.open(urlOf(server, scheme()));
    // Both messages are posted without waiting for the connection, so the session has to hold them
    // and send them in order after opening.
    client.send("early one");
    client.send("early two");
    // Three reports are the opening and the two echoes.
    ASSERT_TRUE(client.waitForReports(3));
    // Above 65535 bytes a frame needs the 64-bit length field, so this covers that form both in
    // sending and in receiving.
    const std::string large(70000, 'x');
    client.send(large);
    ASSERT_TRUE(client.waitForReports(4));
    client.close();

    EXPECT_EQ(client.settledReports(5),
              (std::vector<Report>{Opened, message("early one"), message("early two"), message(large), Closed}));
    // The client may report its close before the server sees the connection end, so this polls,
    // releasing the lock between looks.
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard lock(echo.mutex);
        return echo.clientLeft;
    }));
    std::lock_guard lock(echo.mutex);
    EXPECT_TRUE(echo.request.starts_with("GET /chat?room=1 HTTP/1.1\r\n"));
    EXPECT_NE(echo.request.find(fmt::format("\r\nHost: localhost:{}\r\n", server.port())), std::string::npos);
    EXPECT_EQ(echo.serverName, GetParam() ? "localhost" : "");
    // Three messages and the close frame.
    ASSERT_EQ(echo.frames.size(), 4u);
    EXPECT_EQ(echo.frames[0].payload, "early one");
    EXPECT_EQ(echo.frames[0].opcode, websocket::OpcodeText);
    EXPECT_EQ(echo.frames[3].opcode, websocket::OpcodeClose);
    EXPECT_TRUE(echo.frames[3].payload.empty());
}

TEST_P(WebsocketTransport, FramesArePingedSplitAndJoinedAsTheyArrive)
{
    // Needs no lock: it is written before answered is set and read only after answered was seen
    // true.
    std::optional<websocket::Frame> pong;
    std::atomic<bool> answered{false};
    WebsocketTestServer server(
        [&](WebsocketTestPeer& peer) {
            peer.acceptUpgrade();
            // Several frames in one write: an empty text reports nothing, a ping is answered.
            peer.write(WebsocketTestPeer::frame(0x81, "one") + WebsocketTestPeer::frame(0x81, "") +
                       WebsocketTestPeer::frame(0x89, "are you there") + WebsocketTestPeer::frame(0x01, "two-a") +
                       WebsocketTestPeer::frame(0x80, "two-b"));
            // Of the frames just sent only the ping calls for an answer, so the first frame to
            // come back must be the pong.
            pong = peer.readFrame();
            answered = true;
            // A frame split over writes arrives whole, once.
            const std::string split = WebsocketTestPeer::frame(0x82, std::string("bin\0ary", 7));
            // The frame has nine bytes: two of header and seven of payload. The cuts leave the
            // first header byte alone, then the length with "bin", then the zero byte with "ary",
            // so neither header nor payload arrives in one piece.
            peer.write(split.substr(0, 1));
            // Without the pauses the system could join the writes and deliver the frame whole.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            peer.write(split.substr(1, 4));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            peer.write(split.substr(5));
            peer.waitForEnd();
        },
        tls());
    Client client;
    client.open(urlOf(server, scheme()));

    // The two fragments of one message, sent with 0x01 and 0x80, are reported separately rather
    // than joined. The expected binary text is built with its length, since a plain literal would
    // end at the zero byte.
    EXPECT_EQ(client.settledReports(5), (std::vector<Report>{Opened, message("one"), message("two-a"),
                                                             message("two-b"), message(std::string("bin\0ary", 7))}));
    ASSERT_TRUE(waitFor([&] { return answered.load(); }));
    ASSERT_TRUE(pong);
    EXPECT_EQ(pong->opcode, websocket::OpcodePong);
    EXPECT_EQ(pong->payload, "are you there");
}

TEST_P(WebsocketTransport, PeerCloseFrameEndsTheSessionBeforeWhatFollowsIt)
{
    std::optional<websocket::Frame> answer;
    std::atomic<bool> left{false};
    WebsocketTestServer server(
        [&](WebsocketTestPeer& peer) {
            peer.acceptUpgrade();
            // One write carries all three frames, so "after" may already sit in the client's
            // buffer when the close frame is handled; it must still go unreported.
            peer.write(WebsocketTestPeer::frame(0x81, "before") + WebsocketTestPeer::frame(0x88, "") +
                       WebsocketTestPeer::frame(0x81, "after"));
            answer = peer.readFrame();
            left = peer.waitForEnd();
        },
        tls());
    Client client;
    client.open(urlOf(server, scheme()));

    EXPECT_EQ(client.settledReports(3), (std::vector<Report>{Opened, message("before"), Closed}));
    // Waiting for left also makes answer readable here, because the server stores answer first.
    ASSERT_TRUE(waitFor([&] { return left.load(); }));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->opcode, websocket::OpcodeClose);
}

TEST_P(WebsocketTransport, PeerLeavingWithoutCloseFrameReportsOneNormalClose)
{
    WebsocketTestServer server(
        [&](WebsocketTestPeer& peer) {
            peer.acceptUpgrade();
            peer.write(WebsocketTestPeer::frame(0x81, "last words"));
            // The connection ends without a close frame, yet the session is expected to report a
            // normal close and no error.
            peer.closeConnection();
        },
        tls());
    Client client;
    client.open(urlOf(server, scheme()));
    EXPECT_EQ(client.settledReports(3), (std::vector<Report>{Opened, message("last words"), Closed}));
    // The Client still holds the ended session, so both calls reach it; neither may add a fourth
    // report.
    client.send("into the void");
    client.close();
    EXPECT_EQ(client.settledReports(3).size(), 3u);
}

TEST_P(WebsocketTransport, AbortDropsAConnectionWhoseCloseCannotGoOut)
{
    std::atomic<bool> dropped{false}, left{false}, sawClose{false};
    WebsocketTestServer server(
        [&](WebsocketTestPeer& peer) {
            peer.acceptUpgrade();
            // Nothing is read until the session was dropped, so the close
            // frame waits behind a message the socket cannot take.
            waitFor([&] { return dropped.load(); });
            while (std::optional<websocket::Frame> frame = peer.readFrame())
                sawClose = sawClose || frame->opcode == websocket::OpcodeClose;
            left = peer.waitForEnd();
        },
        tls());
    Client client;
    client.open(urlOf(server, scheme()));
    ASSERT_TRUE(client.waitForReports(1));
    // 16u << 20 is 16,777,216 bytes, which keeps the write unfinished while the server is not
    // reading.
    client.send(std::string(16u << 20, 'x'));
    client.close();
    client.abort();

    // close() and abort() together yield a single Close.
    EXPECT_EQ(client.settledReports(2), (std::vector<Report>{Opened, Closed}));
    // Set only after the reports were checked, so the Close report cannot depend on the server
    // having read anything.
    dropped = true;
    EXPECT_TRUE(waitFor([&] { return left.load(); }));
    EXPECT_FALSE(sawClose.load());
}

TEST_P(WebsocketTransport, SilentServerTimesOutOnceAndIsLeft)
{
    std::atomic<bool> left{false};
    WebsocketTestServer server(
        [&](WebsocketTestPeer& peer) {
            // The request is taken but never answered, so the session stays stuck in the upgrade
            // until its time-out.
            peer.readRequest();
            left = peer.waitForEnd();
        },
        tls());
    Client client;
    WebsocketOptions options;
    options.timeoutSeconds = 1;
    client.open(urlOf(server, scheme()), options);

    const std::vector<Report> reports = client.settledReports(1);
    // The time-out replaces both Open and Close: the error is the only report.
    EXPECT_EQ(reports, (std::vector<Report>{{Type::Error, "close_code::ontimeout Success"}}));
    EXPECT_TRUE(waitFor([&] { return left.load(); }));
}

TEST_P(WebsocketTransport, OversizedFrameEndsTheSessionWithAnError)
{
    WebsocketTestServer server(
        [&](WebsocketTestPeer& peer) {
            peer.acceptUpgrade();
            // A payload of 1024 bytes is exactly at the limit and must pass. The next frame is one
            // byte longer, and its four header bytes, two plus a 16-bit length, are enough to
            // refuse it.
            peer.write(WebsocketTestPeer::frame(0x82, std::string(1024, 'a')));
            // Only the header of the frame that is too long: it must not be waited for.
            peer.write(WebsocketTestPeer::frame(0x82, std::string(1025, 'b')).substr(0, 4));
            peer.waitForEnd();
        },
        tls());
    Client client;
    WebsocketOptions options = Client::generous();
    options.maxFramePayload = 1024;
    const std::string url = urlOf(server, scheme());
    client.open(url, options);

    const std::vector<Report> reports = client.settledReports(3);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[1], message(std::string(1024, 'a')));
    EXPECT_EQ(reports[2].first, Type::Error);
    EXPECT_EQ(reports[2].second, "close_code::error WebsocketSession unable to on_read " + url +
                                     ": a frame of 1025 bytes exceeds the limit of 1024 bytes");
}

// The generator yields false and true, so the names end in /Plain and /Tls.
INSTANTIATE_TEST_SUITE_P(Over, WebsocketTransport, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Tls" : "Plain"; });

TEST(WebsocketSession, RefusedUpgradeNeverOpens)
{
    // Each answer fails one check: the status, an accept value that does not belong to the
    // client's key, and a missing accept value.
    const struct
    {
        const char* answer;
        const char* reason;
    } cases[] = {
        {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", "status 404 instead of 101 Switching Protocols"},
        {"HTTP/1.1 101 Switching Protocols\r\nSec-WebSocket-Accept: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
         "wrong Sec-WebSocket-Accept in the answer"},
        {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n\r\n", "no Sec-WebSocket-Accept in the answer"},
    };
    for (const auto& c : cases) {
        std::atomic<bool> left{false};
        WebsocketTestServer server([&](WebsocketTestPeer& peer) {
            peer.readRequest();
            peer.write(c.answer);
            // Frames behind a refused answer are never reported.
            peer.write(WebsocketTestPeer::frame(0x81, "sneaked in"));
            left = peer.waitForEnd();
        });
        Client client;
        const std::string url = urlOf(server);
        client.open(url);
        client.send("never sent");
        // A refusal gives one error and neither Open nor Close, and the message queued beforehand
        // leaves no trace.
        EXPECT_EQ(client.settledReports(1),
                  (std::vector<Report>{
                      {Type::Error, fmt::format("close_code::error WebsocketSession error receiving header {}: {}",
                                                url, c.reason)}}))
            << c.reason;
        // The server does not hang up in its script, so this shows that the client ends the
        // connection itself.
        EXPECT_TRUE(waitFor([&] { return left.load(); })) << c.reason;
    }
}

TEST(WebsocketSession, UnreachableServersReportWhereTheyFailed)
{
    uint16_t closedPort = 0;
    {
        // The inner scope destroys the server but keeps its port number, so nothing of this test
        // listens there when the client connects.
        WebsocketTestServer gone([](WebsocketTestPeer&) {});
        closedPort = gone.port();
    }
    const std::string refused = fmt::format("ws://127.0.0.1:{}/", closedPort);
    // The errors are compared as prefixes, so the lookup failure, whose wording depends on the
    // system, stops after the colon. The last URL has no slash after its host and is turned down
    // as malformed.
    const struct
    {
        std::string url;
        std::string error;
    } cases[] = {
        {refused, "WebsocketSession unable to resolve " + refused + ": Connection refused"},
        {"ws://no-such-host.invalid/", "WebsocketSession unable to resolve ws://no-such-host.invalid/: "},
        {"ws://no-path-given", "WebsocketSession unable to resolve ws://no-path-given: not a WebSocket URL"},
    };
    for (const auto& c : cases) {
        Client client;
        WebsocketOptions options;
        options.timeoutSeconds = 10; // name lookup of a host that does not exist is slow on some networks
        client.open(c.url, options);
        const std::vector<Report> reports = client.settledReports(1);
        // Stops here when there is no report, since the next lines index the first one.
        ASSERT_EQ(reports.size(), 1u) << c.url;
        EXPECT_EQ(reports[0].first, Type::Error);
        EXPECT_TRUE(reports[0].second.starts_with("close_code::error " + c.error)) << reports[0].second;
        // Nothing further after the error.
        client.close();
        EXPECT_EQ(client.settledReports(1).size(), 1u);
    }
}

TEST(WebsocketSession, TlsPeerMustProveItsNameWithATrustedCertificate)
{
    TempDir dir;
    const TestCa trusted;
    const TestCa stranger("korvalin stranger CA");
    const TlsIdentity trustedIdentity = trusted.issue({"DNS:localhost"});
    const TlsIdentity strangerIdentity = stranger.issue({"DNS:localhost", "IP:127.0.0.1"});
    std::ofstream(dir.path() / "ca.pem") << trusted.certificatePem();
    ::setenv("SSL_CERT_FILE", (dir.path() / "ca.pem").c_str(), 1);

    const struct
    {
        const char* name;
        const TlsIdentity* identity;
        const char* host;
    } cases[] = {
        {"untrusted authority", &strangerIdentity, "localhost"},
        {"other host name", &trustedIdentity, "127.0.0.1"},
    };
    for (const auto& c : cases) {
        std::atomic<bool> served{false};
        // The callback would run only for a connection that got through the handshake, so served
        // has to stay false.
        WebsocketTestServer server([&](WebsocketTestPeer&) { served = true; }, c.identity);
        Client client;
        WebsocketOptions options;
        options.timeoutSeconds = 2;
        const std::string url = urlOf(server, "wss", c.host);
        // Taken before opening, so that 2500 ms from here lies beyond the two-second time-out and
        // a second report from it would show.
        const auto start = std::chrono::steady_clock::now();
        client.open(url, options);
        // One report, also after the time-out has passed.
        const std::vector<Report> reports = client.settledReports(1);
        std::this_thread::sleep_until(start + std::chrono::milliseconds(2500));
        ASSERT_EQ(client.reports().size(), 1u) << c.name;
        EXPECT_TRUE(reports[0].second.starts_with("close_code::error WebsocketSession unable to handshake " + url + ": "))
            << reports[0].second;
        EXPECT_FALSE(served) << c.name;
    }
    ::unsetenv("SSL_CERT_FILE");
}

TEST(WebsocketSession, TimeOutOnReadWriteCountsFromTheLastWrite)
{
    for (const bool onReadWrite : {false, true}) {
        WebsocketTestServer server([&](WebsocketTestPeer& peer) {
            peer.acceptUpgrade();
            // Reads the one message and then stays silent, so after it nothing more moves in
            // either direction.
            peer.readFrame();
            peer.waitForEnd();
        });
        Client client;
        WebsocketOptions options;
        options.timeoutSeconds = 1;
        options.timeoutOnReadWrite = onReadWrite;
        client.open(urlOf(server), options);
        client.send("one write");
        ASSERT_TRUE(client.waitForReports(1));
        // Longer than the one-second time-out but shorter than two of them. With the option off
        // the idle session must still be open; with it on, the time-out after the last write must
        // have struck once.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        std::vector<Report> expected{Opened};
        if (onReadWrite)
            expected.emplace_back(Type::Error, "close_code::ontimeout Success");
        EXPECT_EQ(client.reports(), expected) << onReadWrite;
    }
}

} // namespace
