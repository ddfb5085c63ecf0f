/*
 * Sends GET requests to servers that misbehave, and to hosts that cannot be reached, and checks
 * that each request ends in one final report with the right error. Each table entry pairs a
 * loopback server's behaviour with a time-out and a function that builds the expected error from
 * the URL. The test waits for the final report, then keeps listening to catch a second one. One
 * entry is a slow but successful transfer, marked by an empty expected error.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "httpfixture.h"
#include "common/loopbackserver.h"

namespace {

// A server behaviour and the final report it must give.
struct FailureCase
{
    const char* name;
    LoopbackServer::Handler handler;
    // In seconds; 0 leaves the choice to the service's default, which the expected message gives
    // as 2 seconds.
    int timeout;
    bool timeoutOnReadWrite;
    // Built from the URL; a trailing "*" accepts any platform message after it.
    std::function<std::string(const std::string& url)> error;
};

class HttpFailures : public HttpServiceTest, public ::testing::WithParamInterface<FailureCase>
{};

// The size check asks for at least one character in place of the star: "abc*" has size 4, so it
// accepts "abcd" but not "abc".
bool matches(const std::string& actual, const std::string& expected)
{
    if (!expected.empty() && expected.back() == '*')
        return actual.rfind(expected.substr(0, expected.size() - 1), 0) == 0 && actual.size() >= expected.size();
    return actual == expected;
}

TEST_P(HttpFailures, GiveOneFinalReportWithTheErrorAndNoBody)
{
    const FailureCase& entry = GetParam();
    LoopbackServer server(entry.handler);
    m_http.setEnableTimeOutOnReadWrite(entry.timeoutOnReadWrite);
    const std::string url = server.url("/x");
    const int id = m_http.get(url, entry.timeout);

    waitForFinal("onGet", id);
    // Long enough for a second, wrong report (a late time-out) to show.
    std::vector<HttpEvent> finals;
    for (HttpEvent& event : eventsAfter(id, std::chrono::milliseconds(entry.timeout * 1000 + 200))) {
        // Other events of the same request may arrive as well, and they do not count as final
        // reports.
        if (event.name == "onGet")
            finals.push_back(std::move(event));
    }
    ASSERT_EQ(finals.size(), 1u);
    ASSERT_EQ(finals[0].args.size(), 4u);
    const std::string expected = entry.error(url);
    EXPECT_TRUE(matches(finals[0].args[2], expected)) << finals[0].args[2] << "\nexpected " << expected;
    // An empty expected error marks the successful entry, whose body is ten times "z". A failure
    // must report an empty body even when part of it had arrived.
    EXPECT_EQ(finals[0].args[3], expected.empty() ? std::string(10, 'z') : "");
}

// The length is only announced, not enforced, so a handler can promise more than it sends.
void header(LoopbackConnection& connection, int length)
{
    connection.send("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Servers, HttpFailures,
    ::testing::Values(
        FailureCase{"NoLength",
                    [](LoopbackConnection& c) { c.send("HTTP/1.0 200 OK\r\n\r\nbody"); }, 1, false,
                    [](const std::string& url) { return "HttpSession error receiving header " + url + ": Content-Length not found"; }},
        FailureCase{"LowerCaseLengthCountsAsNone",
                    [](LoopbackConnection& c) { c.send("HTTP/1.0 200 OK\r\ncontent-length: 4\r\n\r\nbody"); }, 1, false,
                    [](const std::string& url) { return "HttpSession error receiving header " + url + ": Content-Length not found"; }},
        FailureCase{"TruncatedBody",
                    [](LoopbackConnection& c) {
                        // Promises 1000 bytes, sends 10 and returns, which gives the "10 of 1000"
                        // in the message.
                        header(c, 1000);
                        c.send(std::string(10, 'a'));
                    },
                    1, false,
                    [](const std::string& url) { return "HttpSession unable to on_read " + url + ": body truncated, 10 of 1000 bytes received"; }},
        FailureCase{"ResetInTheBody",
                    [](LoopbackConnection& c) {
                        header(c, 1000);
                        // The pauses let the client read the header and part of the body first.
                        // Without them the reset could strike earlier and be reported as a header
                        // error.
                        c.pause(150);
                        c.send(std::string(100, 'a'));
                        c.pause(100);
                        c.reset();
                    },
                    1, false, [](const std::string& url) { return "HttpSession unable to on_read " + url + ": *"; }},
        FailureCase{"ResetBeforeTheHeader", [](LoopbackConnection& c) { c.reset(); }, 1, false,
                    [](const std::string& url) { return "HttpSession error receiving header " + url + ": *"; }},
        FailureCase{"SilentServer", [](LoopbackConnection& c) { c.stall(); }, 1, false,
                    [](const std::string&) { return std::string("HttpSession timeout after 1 seconds"); }},
        FailureCase{"SilentServerWithTheDefaultTimeOut", [](LoopbackConnection& c) { c.stall(); }, 0, false,
                    [](const std::string&) { return std::string("HttpSession timeout after 2 seconds"); }},
        FailureCase{"PauseLongerThanTheTimeOutWithTheSwitchOn",
                    [](LoopbackConnection& c) {
                        header(c, 10);
                        c.send("zzzzz");
                        // The gap of 1600 ms is longer than the 1 second limit, so the request
                        // ends before the second half is sent and the first five bytes are not
                        // reported.
                        c.pause(1600);
                        c.send("zzzzz");
                    },
                    1, true, [](const std::string&) { return std::string("HttpSession timeout after 1 seconds"); }},
        // Not a failure: with the switch off the body has no time limit.
        FailureCase{"TrickleLongerThanTheTimeOutWithTheSwitchOff",
                    [](LoopbackConnection& c) {
                        header(c, 10);
                        // The last byte is sent after nine pauses, 9 * 180 = 1620 ms, which is
                        // past the 1 second time-out. All ten bytes must still arrive.
                        for (int i = 0; i < 10; ++i) {
                            c.send("z");
                            c.pause(180);
                        }
                    },
                    1, false, [](const std::string&) { return std::string(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpServiceTest, UnreachableHostsReportOnceWithTheStep)
{
    const struct
    {
        std::string url;
        std::string prefix;
    } cases[] = {
        {"http://no-such-host.invalid/x", "HttpSession unable to resolve http://no-such-host.invalid/x: "},
        {"not a url", "HttpSession unable to resolve not a url: "},
    };
    for (const auto& entry : cases) {
        const int id = m_http.get(entry.url, 1);
        waitForFinal("onGet", id);
        // Listening for 1300 ms outlasts the 1 second time-out, so a late time-out report would
        // show up as a second event.
        const std::vector<HttpEvent> events = eventsAfter(id, std::chrono::milliseconds(1300));
        ASSERT_EQ(events.size(), 1u) << entry.url;
        // Only the start is compared, since the text after it comes from the platform.
        EXPECT_EQ(events[0].args[2].rfind(entry.prefix, 0), 0u) << events[0].args[2];
        EXPECT_EQ(events[0].args[3], "");
    }

    // A port nobody listens on: bind one, then close it.
    std::string refused;
    {
        // The server is destroyed at the end of this block, which frees its port, while the URL
        // outlives it in the outer string.
        LoopbackServer gone([](LoopbackConnection&) {});
        refused = gone.url("/x");
    }
    const int id = m_http.get(refused, 2);
    const std::vector<HttpEvent> events = waitForFinal("onGet", id);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].args[2], "HttpSession unable to connect " + refused + ": Connection refused");
}

} // namespace
