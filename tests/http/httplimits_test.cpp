/*
 * Checks how the HTTP client bounds what a server can make it read. A loopback server plays each
 * answer, a get, post or download runs against it, and the recorded final event is compared with
 * the expected error and body. The first suite keeps the default limits and also watches the
 * memory growth of the process; the second test lowers the body limit and tries lengths around it.
 * Error texts contain the URL, so they are built once the server's port is known.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "httpfixture.h"
#include "common/loopbackserver.h"
#include "common/residentsize.h"

namespace {

constexpr size_t Mebibyte = 1u << 20;

// Returns a copy of the first match. Callers assert that it is not empty before they read its
// arguments.
std::optional<HttpEvent> findEvent(const std::vector<HttpEvent>& events, const std::string& name)
{
    for (const HttpEvent& event : events) {
        if (event.name == name)
            return event;
    }
    return std::nullopt;
}

// Sends `bytes` a mebibyte at a time until the client leaves or `count` went out.
void flood(LoopbackConnection& connection, char byte, int count)
{
    // One chunk is reused for each send, so the test itself holds a single mebibyte and adds
    // little to the memory growth being measured.
    const std::string chunk(Mebibyte, byte);
    // A failed send means the client has left and ends the loop early; the count ends it when the
    // client goes on reading.
    for (int i = 0; i < count && connection.send(chunk); ++i) {
    }
}

std::string lengthHeader(size_t length)
{
    return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

// Hostile servers against the default limits: each ends with the error (or
// the body) given, and the client's memory stays bounded meanwhile.
struct PeerCase
{
    const char* name;
    LoopbackServer::Handler handler;
    // A post that accepts an answer without a length, else a get.
    bool post;
    // A plain function pointer is enough because the lambdas capture nothing and get the URL as
    // their argument. An empty result means the request must succeed.
    std::string (*error)(const std::string& url);
    std::string body;
};

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class HostileHttpPeers : public HttpServiceTest, public ::testing::WithParamInterface<PeerCase>
{};

TEST_P(HostileHttpPeers, EndTheRequestWithinBoundedMemory)
{
    const PeerCase& entry = GetParam();
    LoopbackServer server(entry.handler);
    const std::string url = server.url("/x");
    // The watch starts after the server is up and before the request, so the growth it sees
    // belongs to the exchange.
    const ResidentGrowthWatch watch;
    const int id = entry.post ? m_http.post(url, "q=1", 10, false, false) : m_http.get(url, 10);
    const std::string final = entry.post ? "onPost" : "onGet";
    const std::optional<HttpEvent> done = findEvent(waitForFinal(final, id), final);
    ASSERT_NE(done, std::nullopt);
    // The arguments of a final get or post event are the id, the URL, the error and the body, in
    // that order.
    EXPECT_EQ(done->args[2], entry.error(url));
    EXPECT_EQ(done->args[3], entry.body);
    EXPECT_LT(watch.peakGrowth(), MaxPeerGrowth);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, HostileHttpPeers,
    ::testing::Values(
        PeerCase{"HeaderWithoutEnd",
                 [](LoopbackConnection& c) {
                     // No blank line ever ends this header. The flood offers 400 MiB, and the
                     // client must give up at 65536 bytes.
                     c.send("HTTP/1.0 200 OK\r\nX-Filler: ");
                     flood(c, 'h', 400);
                 },
                 false,
                 [](const std::string& url) { return "HttpSession error receiving header " + url + ": no end of the header in 65536 bytes"; },
                 ""},
        PeerCase{"BytesBehindTheDeclaredBody",
                 [](LoopbackConnection& c) {
                     // The 100 declared bytes complete the body. What follows must neither reach
                     // the result nor turn it into an error.
                     c.send(lengthHeader(100) + std::string(100, 'b'));
                     flood(c, 'x', 400);
                 },
                 false, [](const std::string&) { return std::string(); }, std::string(100, 'b')},
        // The body is whole: the open connection does not keep the request waiting.
        PeerCase{"ConnectionKeptOpenAfterTheDeclaredBody",
                 [](LoopbackConnection& c) {
                     c.send(lengthHeader(5));
                     c.pause(50);
                     c.send("hello");
                     c.stall();
                 },
                 false, [](const std::string&) { return std::string(); }, "hello"},
        PeerCase{"UndeclaredBodyPastTheDefaultLimit", [](LoopbackConnection& c) {
                     // Without a declared length the limit can only act while the body is read,
                     // hence the on_read error. The flood offers 400 MiB against a limit of
                     // 67108864 bytes, which is 64 MiB.
                     c.send("HTTP/1.0 200 OK\r\n\r\n");
                     flood(c, 'x', 400);
                 },
                 true,
                 [](const std::string& url) { return "HttpSession unable to on_read " + url + ": the body exceeds the limit of 67108864 bytes"; },
                 ""},
        PeerCase{"DeclaredBodyPastTheDefaultLimit",
                 [](LoopbackConnection& c) {
                     // 3 << 30 is 3221225472, more than an int holds, so the message gives the
                     // length as 2147483647. The error comes from the header step, before a body
                     // is accepted. The size_t operand keeps the shift itself from overflowing.
                     c.send(lengthHeader(size_t{3} << 30));
                     flood(c, 'x', 400);
                 },
                 false,
                 [](const std::string& url) {
                     return "HttpSession error receiving header " + url + ": Content-Length 2147483647 exceeds the limit of 67108864 bytes";
                 },
                 ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The limit is the caller's setting; a download is held to the length it
// declares instead, and only an undeclared one to the limit.
TEST_F(HttpServiceTest, TheBodyLimitIsASettingThatDeclaredDownloadsDoNotMeet)
{
    // The limit is inclusive: the cases below accept a body of 1000 bytes and refuse one of 1001.
    m_http.setMaxBodySize(1000);
    const struct
    {
        const char* name;
        std::string answer;
        bool download;
        std::string (*error)(const std::string& url);
        size_t bodySize;
    } cases[] = {
        {"a body at the limit", lengthHeader(1000) + std::string(1000, 'a'), false, [](const std::string&) { return std::string(); },
         1000},
        {"a declared body past it", lengthHeader(1001) + std::string(1001, 'a'), false,
         [](const std::string& url) { return "HttpSession error receiving header " + url + ": Content-Length 1001 exceeds the limit of 1000 bytes"; },
         0},
        {"a declared download past it", lengthHeader(5000) + std::string(5000, 'a'), true, [](const std::string&) { return std::string(); },
         5000},
        {"a download cut short", lengthHeader(5000) + std::string(10, 'a'), true,
         [](const std::string& url) { return "HttpSession unable to on_read " + url + ": body truncated, 10 of 5000 bytes received"; }, 0},
    };
    for (const auto& entry : cases) {
        LoopbackServer server([&entry](LoopbackConnection& c) { c.send(entry.answer); });
        const std::string url = server.url("/f");
        const int id = entry.download ? m_http.download(url, "/f.bin", 5) : m_http.get(url, 5);
        const std::string final = entry.download ? "onDownload" : "onGet";
        const std::optional<HttpEvent> done = findEvent(waitForFinal(final, id), final);
        ASSERT_NE(done, std::nullopt) << entry.name;
        EXPECT_EQ(done->args[2], entry.error(url)) << entry.name;
        // The cut-off download has bodySize 0 and is not looked up: the case before it stored a
        // file under the same name, so a lookup would say nothing about this one.
        if (entry.download && entry.bodySize > 0) {
            const HttpResultPtr file = m_http.getDownloadedFile("f.bin");
            // A missing file counts as size 0, so the check fails with a message instead of
            // dereferencing null.
            EXPECT_EQ(file ? file->response.size() : 0u, entry.bodySize) << entry.name;
        } else if (!entry.download) {
            EXPECT_EQ(done->args[3].size(), entry.bodySize) << entry.name;
        }
    }

    // Nothing that is not a size replaces the limit.
    m_http.setMaxBodySize(0);
    EXPECT_EQ(m_http.getMaxBodySize(), 1000);
}

} // namespace
