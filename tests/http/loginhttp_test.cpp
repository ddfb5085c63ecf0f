/*
 * Tests the web login from httpLogin to the Lua callbacks loginSuccess and loginFailed. The
 * fixture works in a temporary folder holding cacert.pem, and a loopback server gives the answers.
 * A login goes over HTTPS first; if that fails and the fallback is on, it is tried once more over
 * plain HTTP on the same port. The tests pin when that second attempt is allowed, since it sends
 * the password unencrypted, and which message and code each failure gives. Several logins on one
 * object must keep their results apart.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "common/files.h"
#include "http/loginhttp.h"
#include "httpfixture.h"
#include "common/loopbackserver.h"
#include "common/waitfor.h"

namespace {

// The process's address space in use, from /proc/self/statm.
size_t virtualBytes()
{
    // The first number in statm is the total size in pages, so it is multiplied by the page size.
    // If the file cannot be read, the result is 0.
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    return pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// A complete answer that must be accepted. The key "extra" is there to show that unknown members
// do no harm.
constexpr const char* Accepted = R"({"session":{"key":"k1"},"playdata":{"worlds":[{"id":1}],"characters":[{"name":"Ana"}]},"extra":true})";

// Each extra header must bring its own line end, because the blank line that ends the header
// follows directly. The length counts bytes, not characters.
std::string answer(int status, const std::string& reason, const std::string& body, const std::string& extraHeaders = "")
{
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n" + extraHeaders + "\r\n" + body;
}

// Expects a request with a blank line after its header; the 4 skips the two line ends.
std::string bodyOf(const std::string& request)
{
    return request.substr(request.find("\r\n\r\n") + 4);
}

class WebLogin : public HttpServiceTest
{
protected:
    // The order matters: cacert.pem is a relative path, so the working folder must be changed
    // before the file is written, and the base SetUp comes before both.
    void SetUp() override
    {
        HttpServiceTest::SetUp();
        enterWorkingFolder();
        m_identity = trustedCa().issue({"DNS:localhost", "IP:127.0.0.1"});
        writeFile("cacert.pem", trustedCa().certificatePem());
    }

    HttpEvent login(const LoopbackServer& server, bool fallback, const std::string& token = "", int requestId = 7)
    {
        return loginTo(server.port(), fallback, token, requestId);
    }

    // Starts a login and polls until either result for `requestId` is recorded. Earlier results
    // stay in the log, so a test that logs in more than once must pass a new id each time, or it
    // would get the old result back.
    HttpEvent loginTo(uint16_t port, bool fallback, const std::string& token = "", int requestId = 7)
    {
        auto object = std::make_shared<LoginHttp>();
        object->httpLogin("localhost", "/login", port, "a@b.example", "pässword", requestId, fallback, token);
        // Lua may drop its object at once: the task keeps it.
        object.reset();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            for (HttpEvent& event : eventsAfter(requestId, std::chrono::milliseconds(10))) {
                if (event.name == "loginSuccess" || event.name == "loginFailed")
                    return event;
            }
        }
        // The empty event returned next makes the caller's own comparisons fail too, instead of
        // ending the process.
        ADD_FAILURE() << "no login result";
        return {};
    }

    // Servers take this by address. As a member it outlives the servers that the tests create
    // locally.
    TlsIdentity m_identity;
};

TEST_F(WebLogin, AcceptedAnswerOverHttpsReachesLoginSuccess)
{
    LoopbackServer server(
        [](LoopbackConnection& connection) {
            // The cookie gives the trace a value that must be hidden; the checks at the end look
            // for its name and for the absence of its value.
            connection.send(answer(200, "OK", Accepted, "Set-Cookie: sid=cookie-secret-1\r\n"));
        },
        &m_identity);
    // The capture encloses the whole login, so the trace contains both the request and the
    // response.
    testing::internal::CaptureStdout();
    const HttpEvent result = login(server, false, "tok");
    const std::string trace = testing::internal::GetCapturedStdout();

    EXPECT_EQ(result.name, "loginSuccess");
    // The session, worlds and characters arrive as separate JSON texts after the request id;
    // "extra" is dropped.
    EXPECT_EQ(result.args, (std::vector<std::string>{"7", R"({"key":"k1"})", R"([{"id":1}])", R"([{"name":"Ana"}])"}));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(server.encrypted()[0]);
    const std::string request = server.requests()[0];
    EXPECT_EQ(request.rfind("POST /login HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(request.find("User-Agent: Mozilla/5.0\r\n"), std::string::npos);
    EXPECT_NE(request.find("Content-Type: application/json\r\n"), std::string::npos);
    // The token is sent under two names over HTTPS, while the plain HTTP body in the next test has
    // "token" only.
    EXPECT_EQ(bodyOf(request),
              R"({"authenticatorToken":"tok","email":"a@b.example","password":"pässword","stayloggedin":true,"token":"tok","type":"login"})");

    EXPECT_NE(trace.find("-- RESPONSE --"), std::string::npos);
    EXPECT_NE(trace.find("Set-Cookie"), std::string::npos);
    // The header name may be printed, its value may not, and the same goes for the password. The
    // trace is added to the failure message to show where a value got through.
    EXPECT_EQ(trace.find("cookie-secret-1"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("pässword"), std::string::npos);
}

TEST_F(WebLogin, FallsBackToPlainHttpOnTheSamePortAfterAFailedStatus)
{
    LoopbackServer server(
        [](LoopbackConnection& connection) {
            // One server accepts both kinds of connection on one port, so the answer depends on
            // the encryption: the HTTPS attempt gets 500 and the plain one 200.
            connection.send(connection.encrypted() ? answer(500, "Internal Server Error", "{}") : answer(200, "OK", Accepted));
        },
        &m_identity);
    testing::internal::CaptureStdout();
    const HttpEvent result = login(server, true, "tok");
    const std::string log = testing::internal::GetCapturedStdout();
    // The warning names where the credentials go in clear text, before they leave.
    const std::string port = std::to_string(server.port());
    const size_t warning = log.find("WARNING: Web login over HTTPS to localhost:" + port + " failed, trying plain HTTP at http://localhost:" +
                                    port + "/login: the password and token travel unencrypted");
    EXPECT_NE(warning, std::string::npos) << log;
    // The first status line in the log must come after the warning, which shows that the warning
    // is printed before the plain request is answered.
    EXPECT_LT(warning, log.find("HTTP status: ")) << log;
    EXPECT_EQ(result.name, "loginSuccess");
    ASSERT_EQ(server.requests().size(), 2u);
    // Gives the order of the attempts as well as their number: encrypted first, then plain.
    EXPECT_EQ(server.encrypted(), (std::vector<bool>{true, false}));
    EXPECT_EQ(bodyOf(server.requests()[1]), R"({"email":"a@b.example","password":"pässword","stayloggedin":true,"token":"tok","type":"login"})");
}

struct FailureCase
{
    const char* name;
    int status;
    const char* reason;
    const char* body;
    // The text Lua receives: the server's errorMessage in some cases, a fixed text or the status
    // line in others.
    std::string message;
    // Either the errorCode from the body or, when the body has no usable one, the HTTP status, in
    // both cases as text.
    std::string code;
};

class WebLoginAnswers : public WebLogin, public ::testing::WithParamInterface<FailureCase>
{};

// With the fallback on: an answer 200 is final even when it fails the check.
TEST_P(WebLoginAnswers, GiveTheirMessageAndCode)
{
    const FailureCase& entry = GetParam();
    LoopbackServer server([&](LoopbackConnection& connection) { connection.send(answer(entry.status, entry.reason, entry.body)); },
                          &m_identity);
    // The fallback is on for the answers with status 200 only. A 401 with the fallback on would
    // lead to a second, plain attempt, and the count of one request below would not hold.
    const HttpEvent result = login(server, entry.status == 200);
    EXPECT_EQ(result.name, "loginFailed");
    EXPECT_EQ(result.args, (std::vector<std::string>{"7", entry.message, entry.code}));
    EXPECT_EQ(server.requests().size(), 1u);
}

// With status 401 the message comes from the status line and the code from the body. With status
// 200 a numeric errorCode of 6 is reported with the server's message, or with a fixed one if there
// is none, while the text "6" makes the answer invalid. Missing parts are reported one level at a
// time: first session or playdata, then characters or worlds.
INSTANTIATE_TEST_SUITE_P(
    Answers, WebLoginAnswers,
    ::testing::Values(
        FailureCase{"StatusWithErrorCode", 401, "Unauthorized", R"({"errorCode":3,"errorMessage":"bad password"})", "HTTP 401 - Unauthorized", "3"},
        FailureCase{"NotJson", 200, "OK", "<html>", "Invalid response received from server (expected JSON).", "200"},
        FailureCase{"ErrorCodeWithoutMessage", 200, "OK", R"({"errorCode":6})", "Authenticator token required.", "6"},
        FailureCase{"ErrorCodeWithMessage", 200, "OK", R"({"errorCode":6,"errorMessage":"code needed"})", "code needed", "6"},
        FailureCase{"ErrorCodeAsText", 200, "OK", R"({"errorCode":"6"})", "Invalid response received from server (expected JSON).", "200"},
        FailureCase{"NoPlaydata", 200, "OK", R"({"session":1})", "Missing session or playdata.", "200"},
        FailureCase{"NoCharacters", 200, "OK", R"({"session":1,"playdata":{"worlds":[]}})", "Missing characters or worlds.", "200"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebLogin, ErrorCodeZeroIsASuccess)
{
    LoopbackServer server(
        [](LoopbackConnection& connection) {
            // Three edge cases in one answer: an errorCode that is present but 0, a session that
            // is a plain string, and empty lists. The string keeps its JSON quotes in the result.
            connection.send(answer(200, "OK", R"({"errorCode":0,"session":"s","playdata":{"worlds":[],"characters":[]}})"));
        },
        &m_identity);
    const HttpEvent result = login(server, false);
    EXPECT_EQ(result.name, "loginSuccess");
    EXPECT_EQ(result.args, (std::vector<std::string>{"7", "\"s\"", "[]", "[]"}));
}

// A second login asked of the same object before the first answered: each
// result carries its own answer, even when Lua sees both only afterwards.
TEST_F(WebLogin, TwoLoginsOnOneObjectEachReportTheirOwnAnswer)
{
    LoopbackServer server(
        [](LoopbackConnection& connection) {
            // The answer is chosen by the token in the request and not by order of arrival, so a
            // mix-up between the two logins would show in the results.
            const bool first = connection.request().find(R"("token":"first")") != std::string::npos;
            connection.send(answer(200, "OK", first ? R"({"session":"s1","playdata":{"worlds":[1],"characters":[]}})"
                                                    : R"({"session":"s2","playdata":{"worlds":[2],"characters":[]}})"));
        },
        &m_identity);
    auto object = std::make_shared<LoginHttp>();
    object->httpLogin("localhost", "/login", server.port(), "a@b.example", "p", 31, false, "first");
    object->httpLogin("localhost", "/login", server.port(), "a@b.example", "p", 32, false, "second");
    object.reset();
    // Both answers are in before any result runs on this thread.
    waitFor([&] { return server.requests().size() >= 2; });
    // The server counts a request before its answer has travelled back, so the answers get a
    // little more time. This thread does not poll meanwhile, and both results wait in the
    // dispatcher.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    const std::vector<HttpEvent> first = waitForFinal("loginSuccess", 31);
    const std::vector<HttpEvent> second = waitForFinal("loginSuccess", 32);
    // Exactly one event per id: neither login may report twice or under the other's id.
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0].args, (std::vector<std::string>{"31", "\"s1\"", "[1]", "[]"}));
    EXPECT_EQ(second[0].args, (std::vector<std::string>{"32", "\"s2\"", "[2]", "[]"}));
}

TEST_F(WebLogin, NoServerGivesTheConnectionMessageOfTheLastAttempt)
{
    uint16_t port = 0;
    {
        // The server exists only to obtain a port that was free a moment ago; after the block
        // nothing listens there and the connection is refused.
        LoopbackServer gone([](LoopbackConnection&) {});
        port = gone.port();
    }
    EXPECT_EQ(loginTo(port, false).args,
              (std::vector<std::string>{"7", "Failed to connect to server (HTTPS). Check the address and port.", "-1"}));
    // With the fallback on, the plain attempt is the last one, so the message names HTTP. The new
    // id keeps the event of the login above from being found again. The code is -1 because no HTTP
    // status was received.
    EXPECT_EQ(loginTo(port, true, "", 8).args,
              (std::vector<std::string>{"8", "Failed to connect to server (HTTP). Check the address and port.", "-1"}));
}

TEST_F(WebLogin, CredentialsThatAreNotUtf8AreNeverSent)
{
    LoopbackServer server([](LoopbackConnection& connection) { connection.send(answer(200, "OK", Accepted)); }, &m_identity);
    auto object = std::make_shared<LoginHttp>();
    // The bytes FF and FE never occur in UTF-8, so the password cannot be put into JSON text. The
    // fallback is on to show that the plain attempt is not made either.
    object->httpLogin("localhost", "/login", server.port(), "a@b.example", "p\xff\xfe", 9, true, "");
    const std::vector<HttpEvent> events = waitForFinal("loginFailed", 9);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].args, (std::vector<std::string>{"9", "The e-mail, password or token is not valid UTF-8.", "-1"}));
    EXPECT_TRUE(server.requests().empty());
}

// A certificate that is rejected, or no certificates to check it with, is
// never answered by sending the password in plain text.
TEST_F(WebLogin, CertificateFailuresNeverFallBack)
{
    const TestCa stranger("korvalin stranger CA");
    // Right name, wrong issuer; the identity after it has the right issuer and the wrong name.
    // Either one alone must stop the login.
    const TlsIdentity untrusted = stranger.issue({"DNS:localhost"});
    const TlsIdentity otherHost = trustedCa().issue({"DNS:other.example"});
    const struct
    {
        const char* name;
        const TlsIdentity* identity;
        bool removeBundle;
    } cases[] = {{"unknown authority", &untrusted, false}, {"other host", &otherHost, false}, {"no CA bundle", &m_identity, true}};
    int requestId = 20;
    for (const auto& entry : cases) {
        // The bundle stays deleted for the rest of the test, so the case that removes it has to be
        // the last in the table.
        if (entry.removeBundle)
            std::filesystem::remove("cacert.pem");
        LoopbackServer server([](LoopbackConnection& connection) { connection.send(answer(200, "OK", Accepted)); }, entry.identity);
        const HttpEvent result = login(server, true, "", ++requestId);
        // The fallback is on, yet the message names HTTPS: the encrypted attempt was the last one
        // made.
        EXPECT_EQ(result.args, (std::vector<std::string>{std::to_string(requestId),
                                                          "Failed to connect to server (HTTPS). Check the address and port.", "-1"}))
            << entry.name;
        // The server would answer a plain request as well, so an empty list shows that no
        // credentials were sent in either form.
        EXPECT_TRUE(server.requests().empty()) << entry.name;
    }
}

// A login that throws (here: no memory left for an endless answer) fails
// alone, and the one queued behind it on the same object runs at once. In a
// process of its own, which the address-space limit cannot outlive.
TEST_F(WebLogin, ALoginThatThrowsFailsAloneAndTheQueueMovesOn)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators end the process at the limit instead of throwing";
#endif
    // The threadsafe style starts the test binary anew for the child instead of continuing from a
    // bare fork, which matters in a process that may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in a child process, so the lowered limit ends with it. The child returns
    // 0 only if login 41 failed and login 42 succeeded; _Exit leaves without running destructors,
    // and a run past the deadline returns 1.
    EXPECT_EXIT(
        {
            bool first = true;
            LoopbackServer server(
                [&first](LoopbackConnection& connection) {
                    // The first connection gets the endless answer and later ones a normal one.
                    // This relies on login 41 being served before 42, which is the queue order
                    // under test.
                    if (!first) {
                        connection.send(answer(200, "OK", Accepted));
                        return;
                    }
                    first = false;
                    // The loop offers at most 3000 MiB, less than the 4000000000 bytes declared,
                    // so the answer never completes. The limit set below leaves 768 MiB of address
                    // space, and the client runs out of it while still collecting the body.
                    connection.send("HTTP/1.1 200 OK\r\nContent-Length: 4000000000\r\n\r\n");
                    const std::string chunk(1 << 20, 'x');
                    for (int i = 0; i < 3000 && connection.send(chunk); ++i) {
                    }
                },
                &m_identity);
            rlimit room{};
            getrlimit(RLIMIT_AS, &room);
            room.rlim_cur = static_cast<rlim_t>(virtualBytes() + (size_t{768} << 20));
            setrlimit(RLIMIT_AS, &room);

            auto object = std::make_shared<LoginHttp>();
            object->httpLogin("localhost", "/login", server.port(), "a@b.example", "p", 41, false, "");
            object->httpLogin("localhost", "/login", server.port(), "a@b.example", "p", 42, false, "");
            object.reset();
            bool failed = false;
            bool succeeded = false;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!(failed && succeeded) && std::chrono::steady_clock::now() < deadline) {
                for (const HttpEvent& event : eventsAfter(41, std::chrono::milliseconds(10)))
                    failed = failed || event.name == "loginFailed";
                // A wait of zero polls once and reads the log, so each turn of the loop waits
                // about 10 ms and not twice that.
                for (const HttpEvent& event : eventsAfter(42, std::chrono::milliseconds(0)))
                    succeeded = succeeded || event.name == "loginSuccess";
            }
            std::_Exit(failed && succeeded ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
