/*
 * Checks the client's side of the WebSocket opening handshake: the random key, the request that
 * carries it, and the judgement of the server's answer. The key ties the steps together, since the
 * accept value expected in the answer is derived from the key that was sent. checkUpgradeResponse
 * reports its verdict as text, empty for a granted upgrade and otherwise the reason for refusal.
 */
#include <gtest/gtest.h>

#include <string>

#include "http/websockethandshake.h"
#include "stdext/base64.h"

namespace {

using websocket::checkUpgradeResponse;

TEST(WebsocketHandshake, AcceptValueFollowsTheProtocol)
{
    // The worked example of the protocol's definition.
    EXPECT_EQ(websocket::acceptFor("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST(WebsocketHandshake, EveryKeyIsAFreshSixteenByteNonce)
{
    const std::string first = websocket::makeKey();
    const std::string second = websocket::makeKey();
    // Base64 turns each started group of three bytes into four characters: 16 bytes make six
    // groups, so 24 characters with the padding.
    EXPECT_EQ(first.size(), 24u);
    EXPECT_EQ(stdext::base64_decode(first).size(), 16u);
    EXPECT_NE(first, second);
}

// The port is written into the Host line even when it is 80, the default for HTTP.
TEST(WebsocketHandshake, RequestNamesHostWithPortAndOnlyTheUpgradeHeaders)
{
    EXPECT_EQ(websocket::buildUpgradeRequest("example.org", "80", "/chat?room=1", "KEY"),
              "GET /chat?room=1 HTTP/1.1\r\n"
              "Host: example.org:80\r\n"
              "Upgrade: websocket\r\n"
              "Connection: Upgrade\r\n"
              "Sec-WebSocket-Key: KEY\r\n"
              "Sec-WebSocket-Version: 13\r\n"
              "\r\n");
}

TEST(WebsocketHandshake, OnlyAGrantedUpgradeWithTheRightAcceptPasses)
{
    const std::string key = websocket::makeKey();
    const std::string accept = websocket::acceptFor(key);
    // Well formed but derived from a different key, so only a comparison of the value can refuse
    // it.
    const std::string other = websocket::acceptFor(websocket::makeKey());
    // The second case passes with a lower-case header name, padded value and another reason
    // phrase. The 404 case carries the right accept value, yet is refused for its status.
    const struct
    {
        std::string header;
        std::string refusal;
    } cases[] = {
        {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nSec-WebSocket-Accept: " + accept + "\r\n\r\n", ""},
        {"HTTP/1.1 101 OK\r\nsec-websocket-accept:   " + accept + "  \r\n\r\n", ""},
        {"HTTP/1.1 404 Not Found\r\nSec-WebSocket-Accept: " + accept + "\r\n\r\n",
         "status 404 instead of 101 Switching Protocols"},
        {"HTTP/1.1 200 OK\r\n\r\n", "status 200 instead of 101 Switching Protocols"},
        {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n\r\n", "no Sec-WebSocket-Accept in the answer"},
        {"HTTP/1.1 101 Switching Protocols\r\nSec-WebSocket-Accept: " + other + "\r\n\r\n",
         "wrong Sec-WebSocket-Accept in the answer"},
        {"SSH-2.0-server\r\n\r\n", "the answer is not an HTTP response"},
        {"\r\n\r\n", "the answer is not an HTTP response"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkUpgradeResponse(c.header, key), c.refusal) << c.header;
}

} // namespace
