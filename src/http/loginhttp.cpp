/*
 * Logs an account in by posting its credentials as JSON from a worker thread, then hands the
 * outcome to Lua through the dispatcher. Logins asked of one object queue up and a single runner
 * takes them in turn, so the result and error texts serve one login at a time. Each login makes an
 * HTTPS attempt and, if the task permits it and the kind of failure allows it, a second one over
 * plain HTTP to the same host and port. A failed attempt leaves its text in m_error, which the
 * final report prefers to the message in the server's body.
 */
#include "http/loginhttp.h"

#include <chrono>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <utility>

#include <strings.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "events/eventdispatcher.h"
#include "core/logger.h"
#include "core/workerpool.h"
#include "platform/posix/sigpipeguard.h"
#include "lua/luacalls.h"

namespace {

// The CA bundle in the working folder that the HTTPS attempt trusts.
constexpr const char* CaBundle = "./cacert.pem";
constexpr const char* InvalidResponse = "Invalid response received from server (expected JSON).";
constexpr const char* InvalidText = "The e-mail, password or token is not valid UTF-8.";
constexpr auto PlainTextWarningWait = std::chrono::seconds(2);

// Written to standard output after every exchange that got an answer; no
// bodies, and no cookie values.
void traceExchange(const httplib::Request& request, const httplib::Response& response)
{
    std::ostream& out = std::cout;
    out << "======= LOG ======= \n-- REQUEST --\n" << request.method << '\n' << request.path << '\n';
    for (const auto& [name, value] : request.headers)
        out << name << '\t' << value << '\n';
    out << "-- RESPONSE --\n" << response.version << '\n' << response.status << '\n' << response.reason << '\n' << response.location << '\n';
    for (const auto& [name, value] : response.headers) {
        // Header names ignore case, so "set-cookie" is hidden as well.
        const bool secret = strcasecmp(name.c_str(), "Set-Cookie") == 0;
        out << name << '\t' << (secret ? "(hidden)" : value) << '\n';
    }
    out << "========= " << std::endl;
}

// A failed attempt that only a missing or rejected certificate explains
// must not be retried in plain text.
bool allowsPlainRetry(httplib::Error error)
{
    return error != httplib::Error::SSLServerVerification && error != httplib::Error::SSLLoadingCerts;
}

} // namespace

// One queued login. It is held as const behind a shared pointer, so the worker reads it without a
// lock once it has left the queue.
struct LoginHttp::Task
{
    std::string host;
    std::string path;
    uint16_t port;
    std::string email;
    std::string password;
    int requestId;
    std::string token;
    bool fallback;
};

// Outcome of one POST. While answered is false only error has meaning; status, reason and body are
// filled from a response, whatever its status.
struct LoginHttp::Attempt
{
    bool answered{false};
    int status{0};
    std::string reason;
    std::string body;
    httplib::Error error{httplib::Error::Unknown};
};

// Queues the login and starts a runner only when none is active. The object must already be owned
// by a shared_ptr, as shared_from_this needs one; the captured pointer keeps it alive until the
// runner has emptied the queue.
void LoginHttp::httpLogin(std::string host, std::string path, uint16_t port, std::string email, std::string password,
                          int requestId, bool httpFallback, std::string token)
{
    auto task = std::make_shared<const Task>(Task{std::move(host), std::move(path), port, std::move(email), std::move(password),
                                                  requestId, std::move(token), httpFallback});
    {
        const std::lock_guard lock(m_queueMutex);
        m_queue.push_back(std::move(task));
        if (m_loginRunning)
            return;
        m_loginRunning = true;
    }
    auto self = std::static_pointer_cast<LoginHttp>(shared_from_this());
    g_workerPool.detach([self] { self->runQueue(); });
}

void LoginHttp::runQueue()
{
    for (;;) {
        std::shared_ptr<const Task> task;
        {
            const std::lock_guard lock(m_queueMutex);
            if (m_queue.empty()) {
                // Cleared under the same lock that found the queue empty. A login added earlier is
                // therefore seen by this loop, and one added later finds the flag down and starts
                // a new runner; without that, a login could be left waiting with nobody to take
                // it.
                m_loginRunning = false;
                return;
            }
            task = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // A login that throws fails alone: the ones behind it still run.
        try {
            // reportFailure begins with this text, so one left by the previous login would be
            // reported for this one.
            m_error.clear();
            runLogin(*task);
        } catch (const std::exception& e) {
            reportException(*task, e.what());
        } catch (...) {
            reportException(*task, "unknown exception");
        }
    }
}

// Ends a login that threw, so that Lua still hears of it. The code is -1, as for the other
// failures that carry no answer from the server.
void LoginHttp::reportException(const Task& task, const std::string& reason)
{
    g_logger.error("Web login to {}:{} failed: {}", task.host, task.port, reason);
    g_dispatcher.addEvent([requestId = task.requestId, message = "Web login failed: " + reason] {
        g_lua.callGlobalField("EnterGame", "loginFailed", requestId, message, -1);
    });
}

void LoginHttp::warnBeforePlainText(const Task& task)
{
    // Written before anything leaves in clear text: the line goes through the
    // logic thread, which writes the log, and the attempt waits for it a
    // bounded time.
    auto written = std::make_shared<std::promise<void>>();
    std::future<void> done = written->get_future();
    const std::string message = fmt::format("Web login over HTTPS to {}:{} failed, trying plain HTTP at http://{}:{}{}: the password "
                                            "and token travel unencrypted",
                                            task.host, task.port, task.host, task.port, task.path);
    // The closure shares ownership of the promise because it may run after the wait has timed out
    // and this function has returned.
    g_dispatcher.post([message, written] {
        g_logger.warning(message);
        written->set_value();
    });
    done.wait_for(PlainTextWarningWait);
}

// Takes one login from the credentials check to exactly one queued report, success or failure.
// Both bodies are tested first, since the HTTPS one can hold a field that the plain one lacks.
void LoginHttp::runLogin(const Task& task)
{
    // Nothing is sent when the credentials cannot be written as JSON.
    if (!requestBody(task, true) || !requestBody(task, false)) {
        g_dispatcher.addEvent([requestId = task.requestId] {
            g_lua.callGlobalField("EnterGame", "loginFailed", requestId, std::string(InvalidText), -1);
        });
        return;
    }

    const SigpipeGuard writesFailQuietly;
    Attempt last = loginHttpsJson(task);
    // An answer counts as failed here by its HTTP status alone: a 404 allows the plain attempt,
    // while a 200 whose body says errorCode 3 does not, because the server has already judged the
    // credentials. Without an answer the kind of error decides.
    const bool failed = last.answered ? last.status != 200 : allowsPlainRetry(last.error);
    if (task.fallback && failed) {
        warnBeforePlainText(task);
        last = loginHttpJson(task);
    }

    // The order matters: parseJsonResponse runs only on an answer with status 200, and when it
    // refuses the body it sets m_error for reportFailure to use.
    if (last.answered && last.status == 200 && parseJsonResponse(last.body)) {
        // Copies: a login waiting behind this one may replace the texts first.
        g_dispatcher.addEvent([requestId = task.requestId, session = m_session, worlds = m_worlds, characters = m_characters] {
            g_lua.callGlobalField("EnterGame", "loginSuccess", requestId, session, worlds, characters);
        });
        return;
    }
    reportFailure(task, last);
}

// Picks the message and code for loginFailed. Without an answer these are the connection text and
// -1. For a status 500 with errorCode 3 in the body, the message stays the "HTTP 500" text that
// attempt stored, while the code becomes 3.
void LoginHttp::reportFailure(const Task& task, const Attempt& last)
{
    std::string message = m_error;
    int code = -1;
    if (last.answered) {
        code = last.status;
        try {
            const nlohmann::json body = nlohmann::json::parse(last.body);
            if (message.empty())
                message = body.value("errorMessage", std::string());
            // Throws when errorCode is present but not a number, which leaves the code at the HTTP
            // status.
            code = body.value("errorCode", last.status);
        } catch (const std::exception&) {
            // A body that is not what it should be keeps what was found so far.
        }
        // Still empty only when the server refused with an empty errorMessage, since the other
        // failures have set m_error by now.
        if (message.empty()) {
            if (code == 200)
                message = InvalidResponse;
            else
                message = "HTTP " + std::to_string(code) + " - " + (last.reason.empty() ? std::string("Unknown status") : last.reason);
        }
    }
    g_dispatcher.addEvent([requestId = task.requestId, message = std::move(message), code] {
        g_lua.callGlobalField("EnterGame", "loginFailed", requestId, message, code);
    });
}

LoginHttp::Attempt LoginHttp::loginHttpsJson(const Task& task)
{
    return attempt(task, true);
}

LoginHttp::Attempt LoginHttp::loginHttpJson(const Task& task)
{
    return attempt(task, false);
}

// Makes one blocking POST and sorts the outcome. Both kinds of client are held through their
// common base, so everything after the set-up is shared. The texts of a second attempt replace
// those of the first.
LoginHttp::Attempt LoginHttp::attempt(const Task& task, bool https)
{
    const char* label = https ? "HTTPS" : "HTTP";
    std::unique_ptr<httplib::ClientImpl> client;
    if (https) {
        auto tls = std::make_unique<httplib::SSLClient>(task.host, task.port);
        tls->set_ca_cert_path(CaBundle);
        tls->enable_server_certificate_verification(true);
        client = std::move(tls);
    } else {
        client = std::make_unique<httplib::ClientImpl>(task.host, task.port);
    }
    client->set_logger(traceExchange);

    // runLogin has already checked that both bodies can be built, so the empty fallback below is
    // not expected to be sent.
    const std::optional<std::string> body = requestBody(task, https);
    Attempt result;
    const httplib::Result answer = client->Post(task.path, httplib::Headers{{"User-Agent", "Mozilla/5.0"}}, body.value_or(std::string()), "application/json");
    result.error = answer.error();
    // No response arrived at all; a response with an error status does not come this way.
    if (!answer) {
        m_error = fmt::format("Failed to connect to server ({}). Check the address and port.", label);
        std::cout << label << " error: unknown" << std::endl;
        return result;
    }
    result.answered = true;
    result.status = answer->status;
    result.reason = answer->reason;
    result.body = answer->body;
    if (answer->status == 200) {
        std::cout << label << " status: " << httplib::to_string(answer.error()) << std::endl;
    } else {
        m_error = "HTTP " + std::to_string(answer->status) + (answer->reason.empty() ? std::string() : " - " + answer->reason);
        std::cout << label << " error: " << httplib::to_string(answer.error()) << std::endl;
    }
    return result;
}

// Builds the object from key and value pairs. The token fields are left out when there is no
// token, and authenticatorToken is added only for HTTPS, so the two attempts can send different
// bodies.
std::optional<std::string> LoginHttp::requestBody(const Task& task, bool https)
{
    nlohmann::json request = {{"email", task.email}, {"password", task.password}, {"stayloggedin", true}, {"type", "login"}};
    if (!task.token.empty()) {
        request["token"] = task.token;
        if (https)
            request["authenticatorToken"] = task.token;
    }
    // dump checks the UTF-8 of each string and throws on a bad byte, which is how invalid
    // credentials are noticed.
    try {
        return request.dump();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

// Checks an answer step by step: first the server's own error code, then the needed keys. Wrong
// types and broken JSON throw and end in the catch below, so each refusal leaves a text in
// m_error.
bool LoginHttp::parseJsonResponse(const std::string& body)
{
    try {
        const nlohmann::json answer = nlohmann::json::parse(body);
        if (answer.is_object() && answer.contains("errorCode")) {
            // An errorCode of 0 counts as success and goes on to the key checks. One given as a
            // string throws, and the answer is reported as invalid.
            const int code = answer.at("errorCode").get<int>();
            if (code != 0) {
                m_error = answer.contains("errorMessage") ? answer.at("errorMessage").get<std::string>() : "Authenticator token required.";
                g_logger.debug("Error code: {}, message: {}", code, m_error);
                return false;
            }
        }
        if (!answer.is_object() || !answer.contains("session") || !answer.contains("playdata")) {
            m_error = "Missing session or playdata.";
            return false;
        }
        const nlohmann::json& playdata = answer.at("playdata");
        if (!playdata.is_object() || !playdata.contains("characters") || !playdata.contains("worlds")) {
            m_error = "Missing characters or worlds.";
            return false;
        }
        // Stored only once every key is found, so an answer lacking one keeps the former texts.
        // dump yields JSON text: a session that is a string keeps its quotes.
        m_session = answer.at("session").dump();
        m_characters = playdata.at("characters").dump();
        m_worlds = playdata.at("worlds").dump();
        return true;
    } catch (const std::exception&) {
        g_logger.info("Failed to parse json response");
        m_error = InvalidResponse;
        return false;
    }
}
