/*
 * Tests https requests against a loopback server that holds certificates from a CA made for the
 * test. trustedCa() has to run before the request, because it points OpenSSL's default paths at
 * that CA. The tests then check that a matching certificate lets the request through encrypted,
 * that a wrong name or an unknown issuer stops it before any request is sent, and how progress is
 * counted when no length is declared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "httpfixture.h"
#include "common/loopbackserver.h"

namespace {

std::optional<HttpEvent> finalGet(const std::vector<HttpEvent>& events)
{
    for (const HttpEvent& event : events) {
        if (event.name == "onGet")
            return event;
    }
    return std::nullopt;
}

// The port is not 443: the scheme alone asks for TLS.
TEST_F(HttpServiceTest, HttpsOnAnyPortIsEncryptedAndVerified)
{
    // Passed to the server by address, so it is declared first and outlives it.
    const TlsIdentity identity = trustedCa().issue({"DNS:localhost", "IP:127.0.0.1"});
    LoopbackServer server([](LoopbackConnection& connection) { connection.send(LoopbackServer::answer("secret")); }, &identity);
    // The host name in the URL is what the certificate is checked against, so it must be one of
    // the names issued above.
    const std::string url = server.urlWithHost("localhost", "/s");
    const int id = m_http.get(url, 5);
    std::optional<HttpEvent> done = finalGet(waitForFinal("onGet", id));
    ASSERT_NE(done, std::nullopt);
    EXPECT_EQ(done->args, (std::vector<std::string>{std::to_string(id), url, "", "secret"}));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(server.encrypted()[0]);
    EXPECT_EQ(server.requests()[0].rfind("GET /s HTTP/1.0\r\nHost: localhost\r\n", 0), 0u);
}

TEST_F(HttpServiceTest, HttpsRefusesCertificatesItCannotTrust)
{
    const TestCa stranger("korvalin stranger CA");
    // Each case breaks one condition only: the first has the trusted issuer and a wrong name, the
    // second the right name and an issuer that is not in ca.pem.
    const struct
    {
        const char* name;
        TlsIdentity identity;
    } cases[] = {
        {"other host", trustedCa().issue({"DNS:other.example"})},
        {"unknown authority", stranger.issue({"DNS:localhost", "IP:127.0.0.1"})},
    };
    for (const auto& entry : cases) {
        LoopbackServer server([](LoopbackConnection& connection) { connection.send(LoopbackServer::answer("never")); }, &entry.identity);
        const std::string url = server.urlWithHost("localhost", "/s");
        const int id = m_http.get(url, 5);
        std::optional<HttpEvent> done = finalGet(waitForFinal("onGet", id));
        ASSERT_NE(done, std::nullopt) << entry.name;
        // Only the start of the message is compared; whatever detail follows "certificate verify
        // failed" is left open.
        EXPECT_EQ(done->args[2].rfind("HttpSession unable to handshake " + url + ": certificate verify failed", 0), 0u)
            << entry.name << ": " << done->args[2];
        EXPECT_EQ(done->args[3], "");
        // The handshake failed, so the server must not have seen a request, even though it was
        // ready to answer one.
        EXPECT_TRUE(server.requests().empty()) << entry.name;
    }
}

// Over TLS an answer without a length is read to the end; progress counts KiB.
TEST_F(HttpServiceTest, HttpsWithoutLengthCountsProgressInKiB)
{
    const TlsIdentity identity = trustedCa().issue({"DNS:localhost"});
    // The body the pieces below add up to: 51200 + 1 + 256000 + 1 = 307202 bytes.
    std::string body(50 * 1024, 'a');
    body.append("b").append(250 * 1024, 'c').append("d");
    LoopbackServer server(
        [](LoopbackConnection& connection) {
            connection.send("HTTP/1.0 200 OK\r\n\r\n");
            connection.send(std::string(50 * 1024, 'a'));
            connection.pause(250);
            connection.send("b");
            connection.pause(150);
            connection.send(std::string(250 * 1024, 'c'));
            connection.pause(250);
            connection.send("d");
        },
        &identity);
    const int id = m_http.get(server.urlWithHost("localhost", "/big"), 5);
    const std::vector<HttpEvent> events = waitForFinal("onGet", id);
    std::vector<std::string> progress;
    for (const HttpEvent& event : events) {
        if (event.name == "onGetProgress")
            progress.push_back(event.args[2]);
    }
    // Searched for instead of expected first, because the opening 50 KiB may arrive in several
    // reads with smaller counts before it.
    EXPECT_NE(std::find(progress.begin(), progress.end(), "50"), progress.end());
    ASSERT_FALSE(progress.empty());
    // The body is just over 300 KiB, but reports stop at 100, so the last one shows the cap.
    EXPECT_EQ(progress.back(), "100");
    ASSERT_NE(finalGet(events), std::nullopt);
    EXPECT_EQ(finalGet(events)->args[2], "");
    EXPECT_EQ(finalGet(events)->args[3], body);
}

} // namespace
