/*
 * Pins the text side of HTTP without any network. A URL is split into an HttpTarget, the target
 * and an HttpRequestText become the bytes to send, and a response header yields its declared
 * length. The service tests rely on this: they compare what a server received with the output of
 * buildHttpRequest.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "http/httprequest.h"

namespace {

struct TargetCase
{
    const char* name;
    const char* url;
    // A URL that is refused is expected as a target with empty strings and tls false.
    HttpTarget expected;
};

class HttpTargets : public ::testing::TestWithParam<TargetCase>
{};

// The fields are compared one by one, so a failure shows which part of the URL was split wrongly.
TEST_P(HttpTargets, SchemeOrPort443ChooseTls)
{
    const HttpTarget target = parseHttpTarget(GetParam().url);
    EXPECT_EQ(target.protocol, GetParam().expected.protocol);
    EXPECT_EQ(target.host, GetParam().expected.host);
    EXPECT_EQ(target.port, GetParam().expected.port);
    EXPECT_EQ(target.path, GetParam().expected.path);
    EXPECT_EQ(target.tls, GetParam().expected.tls);
}

// A missing scheme means http, a missing port 80 or 443 by scheme, and a missing path "/". Port
// 443 turns TLS on while the protocol stays "http". A line break in the path empties the target;
// otherwise "X: y" would become a header line of its own.
INSTANTIATE_TEST_SUITE_P(Urls, HttpTargets,
                         ::testing::Values(TargetCase{"HttpWithQuery", "http://h.example/a?b=1", {"http", "h.example", "80", "/a?b=1", false}},
                                           TargetCase{"HostAlone", "h.example", {"http", "h.example", "80", "/", false}},
                                           TargetCase{"HostAndPortAlone", "http://h.example:81", {"http", "h.example", "81", "/", false}},
                                           TargetCase{"HttpsDefaultPort", "https://h.example/x", {"https", "h.example", "443", "/x", true}},
                                           TargetCase{"HttpsOtherPort", "https://h.example:8443/x", {"https", "h.example", "8443", "/x", true}},
                                           TargetCase{"HttpOnPort443", "http://h.example:443/", {"http", "h.example", "443", "/", true}},
                                           TargetCase{"LineBreakInPath", "http://h.example/a\r\nX: y", {"", "", "", "", false}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HttpRequestText, GetWithCustomHeadersJoinedAsGiven)
{
    HttpRequestText text;
    text.userAgent = "agent/1";
    // Name and value are joined with nothing between them, so the separator has to be part of the
    // name: "X-Id" and "7" give "X-Id7", while "X-Name: " and "v" give "X-Name: v".
    text.customHeaders = {{"X-Id", "7"}, {"X-Name: ", "v"}};
    EXPECT_EQ(buildHttpRequest(parseHttpTarget("http://h.example:8080/a?b=1"), text),
              "GET /a?b=1 HTTP/1.0\r\n"
              "Host: h.example\r\n"
              "User-Agent: agent/1\r\n"
              "Accept: */*\r\n"
              "Accept-Language: en-US,en;q=0.9\r\n"
              "Accept-Encoding: identity\r\n"
              "Cache-Control: no-cache\r\n"
              "Connection: close\r\n"
              "X-Id7\r\n"
              "X-Name: v\r\n"
              "\r\n");
}

TEST(HttpRequestText, PostEndsWithTypeLengthAndData)
{
    HttpRequestText form;
    form.postData = "a=1";
    const std::string request = buildHttpRequest(parseHttpTarget("http://h.example/p"), form);
    // rfind with position 0 can match only at the start, so this is a test for a prefix.
    EXPECT_EQ(request.rfind("POST /p HTTP/1.0\r\n", 0), 0u);
    const std::string tail = "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 3\r\n\r\na=1";
    EXPECT_EQ(request.substr(request.size() - tail.size()), tail);

    HttpRequestText json;
    json.postData = "{}";
    // The flag changes the content type only; the data goes out as given, here 2 bytes.
    json.isJson = true;
    EXPECT_NE(buildHttpRequest(parseHttpTarget("http://h.example/p"), json).find("Content-Type: application/json\r\nContent-Length: 2\r\n\r\n{}"),
              std::string::npos);
}

TEST(HttpRequestText, DeclaredContentLength)
{
    const struct
    {
        const char* header;
        // An absent header gives nullopt, which differs from a header without digits, which gives
        // 0. Reading stops at the first character that is no digit, so "42x" is 42, and
        // 99999999999 is capped at the largest int, 2147483647.
        std::optional<int> length;
    } cases[] = {
        {"HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n", 1000},
        {"HTTP/1.0 200 OK\r\nContent-Length:   42x\r\n\r\n", 42},
        {"HTTP/1.0 200 OK\r\nContent-Length: \r\n\r\n", 0},
        {"HTTP/1.0 200 OK\r\nContent-Length: 99999999999\r\n\r\n", 2147483647},
        {"HTTP/1.0 200 OK\r\ncontent-length: 10\r\n\r\n", std::nullopt},
        {"HTTP/1.0 200 OK\r\n\r\n", std::nullopt},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(declaredContentLength(entry.header), entry.length) << entry.header;
}

} // namespace
