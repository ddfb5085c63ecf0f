/*
 * Tests the HTTP service from call to callback: get, post and download return an id, the exchange
 * runs against a loopback server, and the recorded events of that id are checked with the requests
 * the server saw. Downloads are also looked up in the cache, which is global, so the tests that
 * inspect it clear it first. Cancel and terminate must each lead to exactly one final event. Those
 * tests first wait until the request is really under way, since ending it earlier would exercise a
 * different path.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "http/httprequest.h"
#include "httpfixture.h"
#include "common/loopbackserver.h"
#include "resources/downloadcache.h"
#include "stdext/checksum.h"
#include "stdext/math.h"

namespace {

std::optional<HttpEvent> findEvent(const std::vector<HttpEvent>& events, const std::string& name)
{
    for (const HttpEvent& event : events) {
        if (event.name == name)
            return event;
    }
    return std::nullopt;
}

// Sends a little of a long body, then nothing.
void stallAfterSomeBytes(LoopbackConnection& connection)
{
    // Declares 100000 bytes and sends 100, so a progress report appears while the request cannot
    // complete. The cancel tests use that report as the sign that the request is running.
    connection.send("HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n");
    connection.pause(150);
    connection.send(std::string(100, 'x'));
    connection.stall();
}

int countEvents(const std::vector<HttpEvent>& events, const std::string& name)
{
    int count = 0;
    // The comparison yields 0 or 1, so the sum is the number of events with that name.
    for (const HttpEvent& event : events)
        count += event.name == name;
    return count;
}

TEST_F(HttpServiceTest, GetSendsTheRequestOfItsMomentAndReportsTheBody)
{
    // The status is 404 on purpose: the service reports it with an empty error and the page as
    // body.
    LoopbackServer server([](LoopbackConnection& connection) { connection.send(LoopbackServer::answer("hello", "404 Not Found")); });
    m_http.addCustomHeader("X-Id", "7");
    const std::string url = server.url("/a?b=1");
    const int id = m_http.get(url, 5);
    // Settings changed after the request leave it as it was made.
    m_http.setUserAgent("changed");
    m_http.addCustomHeader("X-Late: ", "1");
    // Ids start at 1 for each fixture, because each test has its own m_http.
    EXPECT_EQ(id, 1);

    const std::vector<HttpEvent> events = waitForFinal("onGet", id);
    std::optional<HttpEvent> done = findEvent(events, "onGet");
    ASSERT_NE(done, std::nullopt);
    // A 404 answer is a success with its page.
    EXPECT_EQ(done->args, (std::vector<std::string>{"1", url, "", "hello"}));
    EXPECT_EQ(countEvents(events, "onGet"), 1);

    ASSERT_EQ(server.requests().size(), 1u);
    // The text the writer gives (pinned in httprequest_test), on the wire unchanged.
    const std::string defaultAgent =
        "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36";
    // Holds the default agent and the X-Id header alone: the agent and the X-Late header set after
    // the get must not show up.
    EXPECT_EQ(server.requests()[0], buildHttpRequest(parseHttpTarget(url), {defaultAgent, {{"X-Id", "7"}}, "", false}));
    // The check above uses the same writer as the service, so a change in the writer would pass
    // it. This one states the first lines literally.
    EXPECT_EQ(server.requests()[0].rfind("GET /a?b=1 HTTP/1.0\r\nHost: 127.0.0.1\r\nUser-Agent: " + defaultAgent + "\r\n", 0), 0u);
}

TEST_F(HttpServiceTest, PostSendsItsDataAndAnEmptyPostTakesNoId)
{
    LoopbackServer server([](LoopbackConnection& connection) { connection.send(LoopbackServer::answer("{\"ok\":1}")); });
    // An empty post is refused with -1 and uses up no id, so the next post still gets 1. The
    // server later counts a single request, which shows that nothing was sent here.
    EXPECT_EQ(m_http.post(server.url("/p"), "", 5, true, true), -1);

    const int id = m_http.post(server.url("/p"), "{\"a\":1}", 5, true, true);
    EXPECT_EQ(id, 1);
    const std::vector<HttpEvent> events = waitForFinal("onPost", id);
    ASSERT_NE(findEvent(events, "onPost"), std::nullopt);
    EXPECT_EQ(findEvent(events, "onPost")->args, (std::vector<std::string>{"1", server.url("/p"), "", "{\"ok\":1}"}));
    ASSERT_EQ(server.requests().size(), 1u);
    const std::string request = server.requests()[0];
    EXPECT_EQ(request.rfind("POST /p HTTP/1.0\r\n", 0), 0u);
    const std::string tail = "Content-Type: application/json\r\nContent-Length: 7\r\n\r\n{\"a\":1}";
    EXPECT_EQ(request.substr(request.size() - tail.size()), tail);
}

TEST_F(HttpServiceTest, DownloadsEnterTheCacheUnderThePathWithoutItsSlash)
{
    // The cache outlives the fixture, so files of an earlier test could otherwise answer the
    // lookups below.
    g_downloads.clear();
    // Multiplying by 7, an odd number, runs through all 256 byte values, zero included, so code
    // that stops at a zero byte would be noticed.
    std::string body(70000, '\0');
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 7);
    // The handler reads `body` by reference when a connection comes in. Replacing it further down
    // therefore changes the second answer, after the first download has finished.
    LoopbackServer server([&](LoopbackConnection& connection) { connection.send(LoopbackServer::answer(body)); });

    const int first = m_http.download(server.url("/maps/a.bin"), "/maps/a.bin", 5);
    std::optional<HttpEvent> done = findEvent(waitForFinal("onDownload", first), "onDownload");
    ASSERT_NE(done, std::nullopt);
    // A finished download reports the id, the URL, the error, the path exactly as it was given,
    // and the CRC-32 of the content in hex.
    EXPECT_EQ(done->args, (std::vector<std::string>{std::to_string(first), server.url("/maps/a.bin"), "", "/maps/a.bin",
                                                    stdext::dec_to_hex(stdext::crc32(body))}));
    ASSERT_NE(m_http.getDownloadedFile("/maps/a.bin"), nullptr);
    EXPECT_EQ(m_http.getDownloadedFile("maps/a.bin")->response, body);

    body = std::string();
    // The same path without its slash names the same cache entry, so this empty file replaces the
    // 70000 bytes stored before.
    const int second = m_http.download(server.url("/empty"), "maps/a.bin", 5);
    done = findEvent(waitForFinal("onDownload", second), "onDownload");
    ASSERT_NE(done, std::nullopt);
    EXPECT_EQ(done->args[3], "maps/a.bin");
    // The CRC-32 of no bytes is 0.
    EXPECT_EQ(done->args[4], "0");
    EXPECT_EQ(m_http.getDownloadedFile("/maps/a.bin")->response, "");
    g_downloads.clear();
}

// A body of several large pages, arriving in uneven pieces, is kept byte for byte.
TEST_F(HttpServiceTest, ALargeDownloadIsKeptByteForByte)
{
    g_downloads.clear();
    std::string body(6u << 20, '\0');
    // i * 31 alone repeats every 256 bytes. Adding i >> 12 shifts the pattern in each 4096-byte
    // page, so neighbouring pages that were swapped or repeated would be found.
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 31 + (i >> 12));
    LoopbackServer server([&](LoopbackConnection& connection) {
        const std::string answer = LoopbackServer::answer(body);
        // The odd step keeps the pieces off page boundaries. The answer of a little over 6291456
        // bytes goes out in seven pieces, and substr shortens the last one.
        for (size_t at = 0; at < answer.size(); at += 1000003) {
            connection.send(std::string_view(answer).substr(at, 1000003));
            connection.pause(5);
        }
    });
    const int id = m_http.download(server.url("/big.bin"), "/big.bin", 10);
    const std::optional<HttpEvent> done = findEvent(waitForFinal("onDownload", id), "onDownload");
    ASSERT_NE(done, std::nullopt);
    EXPECT_EQ(done->args[2], "");
    EXPECT_EQ(done->args[4], stdext::dec_to_hex(stdext::crc32(body)));
    ASSERT_NE(m_http.getDownloadedFile("big.bin"), nullptr);
    // A plain comparison keeps a failure from printing two strings of 6 MiB.
    EXPECT_TRUE(m_http.getDownloadedFile("big.bin")->response == body);
    g_downloads.clear();
}

struct ProgressCase
{
    const char* name;
    LoopbackServer::Handler handler;
    std::string firstProgress;
};

// GoogleTest finds this overload by its name and uses it to print the parameter; without it the
// struct would be shown as raw bytes.
void PrintTo(const ProgressCase& entry, std::ostream* out)
{
    *out << entry.name;
}

class HttpProgress : public HttpServiceTest, public ::testing::WithParamInterface<ProgressCase>
{};

// Every report lies between 0 and 100, whatever length the server declares.
TEST_P(HttpProgress, FollowsTheDeclaredLength)
{
    LoopbackServer server(GetParam().handler);
    const int id = m_http.download(server.url("/f"), "/f", 5);
    const std::vector<HttpEvent> events = waitForFinal("onDownload", id);
    std::optional<HttpEvent> progress = findEvent(events, "onDownloadProgress");
    ASSERT_NE(progress, std::nullopt);
    // Only the first report is pinned to a value; how the rest of the body is split into reads may
    // vary, so later ones are checked for their range.
    EXPECT_EQ(progress->args[2], GetParam().firstProgress);
    for (const HttpEvent& event : events) {
        if (event.name == "onDownloadProgress") {
            const int percent = std::stoi(event.args[2]);
            EXPECT_TRUE(percent >= 0 && percent <= 100) << percent;
        }
    }
    EXPECT_EQ(findEvent(events, "onDownload")->args[2], "");
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, HttpProgress,
    ::testing::Values(ProgressCase{"QuarterOfTheLength",
                                   [](LoopbackConnection& connection) {
                                       // The pauses separate the header, the first 250 bytes and
                                       // the rest, so the first report sees 250 of 1000 bytes,
                                       // which is 25 per cent.
                                       connection.send("HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n");
                                       connection.pause(200);
                                       connection.send(std::string(250, 'a'));
                                       connection.pause(200);
                                       connection.send(std::string(750, 'b'));
                                   },
                                   "25"},
                      // 22 MB against one declared byte: 2.2 billion per cent before the cap.
                      ProgressCase{"BodyLongerThanDeclared",
                                   [](LoopbackConnection& connection) {
                                       connection.send("HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\n");
                                       connection.pause(200);
                                       // 22000000 * 100 / 1 is 2200000000, above the largest int
                                       // of 2147483647, so the percentage must be capped before it
                                       // is narrowed.
                                       connection.send(std::string(22'000'000, 'a'));
                                       connection.pause(200);
                                       connection.send("b");
                                   },
                                   "100"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpServiceTest, CancelEndsARunningRequestWithOneFinalReport)
{
    g_downloads.clear();
    LoopbackServer server(stallAfterSomeBytes);
    // Canceling an id that was never given out is no error and also returns true.
    EXPECT_TRUE(m_http.cancel(999));

    const int get = m_http.get(server.url("/slow"), 30);
    waitForFinal("onGetProgress", get);
    EXPECT_TRUE(m_http.cancel(get));
    waitForFinal("onGet", get);
    // The request is already over here. The cancel returns true again, and the wait that follows
    // gives a second final event time to appear, which the count would catch.
    EXPECT_TRUE(m_http.cancel(get));
    const std::vector<HttpEvent> events = eventsAfter(get, std::chrono::milliseconds(300));
    ASSERT_EQ(countEvents(events, "onGet"), 1);
    EXPECT_EQ(findEvent(events, "onGet")->args, (std::vector<std::string>{std::to_string(get), server.url("/slow"),
                                                                           "HttpSession canceled " + server.url("/slow"), ""}));
}

TEST_F(HttpServiceTest, CanceledDownloadStaysOutOfTheCache)
{
    g_downloads.clear();
    LoopbackServer server(stallAfterSomeBytes);
    const int id = m_http.download(server.url("/part"), "/part", 30);
    // Some bytes have arrived by now, so the test covers a partly received file and not one that
    // never began.
    waitForFinal("onDownloadProgress", id);
    m_http.cancel(id);
    std::optional<HttpEvent> done = findEvent(waitForFinal("onDownload", id), "onDownload");
    ASSERT_NE(done, std::nullopt);
    EXPECT_NE(done->args[2], "");
    EXPECT_EQ(m_http.getDownloadedFile("/part"), nullptr);
}

TEST_F(HttpServiceTest, TerminateEndsPendingRequestsAndIgnoresLaterCompletions)
{
    LoopbackServer server([](LoopbackConnection& connection) { connection.stall(); });
    const int id = m_http.get(server.url("/never"), 60);
    // Let the request reach the server.
    for (int i = 0; i < 400 && server.requests().empty(); ++i)
        eventsAfter(id, std::chrono::milliseconds(5));
    // Without this check the terminate below could hit a request that had not yet left the client.
    ASSERT_EQ(server.requests().size(), 1u);

    m_http.terminate();
    EXPECT_FALSE(m_http.isRunning());
    // A second terminate must be harmless and add no further event. TearDown relies on that as
    // well, as it calls terminate once more.
    m_http.terminate();
    // The canceled report reaches Lua through the dispatcher, so it still needs polling after the
    // service has stopped.
    const std::vector<HttpEvent> events = eventsAfter(id, std::chrono::milliseconds(100));
    ASSERT_EQ(countEvents(events, "onGet"), 1);
    EXPECT_EQ(findEvent(events, "onGet")->args[2], "HttpSession canceled " + server.url("/never"));
}

} // namespace
