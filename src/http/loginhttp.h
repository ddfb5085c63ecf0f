#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "lua/luaobject.h"

// The web login: one JSON POST of the account's credentials over HTTPS,
// optionally followed by one over plain HTTP, run as a task of the worker
// pool. The answer reaches Lua as EnterGame.loginSuccess(requestId, session,
// worlds, characters) or EnterGame.loginFailed(requestId, message, code).
class LoginHttp : public LuaObject
{
public:
    // Logic thread. The task holds the object until its result has run. A
    // login asked while another of this object runs waits for it to report.
    void httpLogin(std::string host, std::string path, uint16_t port, std::string email, std::string password,
                   int requestId, bool httpFallback, std::string token);

    // Fills the session, worlds and characters texts from an accepted answer,
    // else the error text.
    bool parseJsonResponse(const std::string& body);

    const std::string& getSession() const { return m_session; }
    const std::string& getWorlds() const { return m_worlds; }
    const std::string& getCharacters() const { return m_characters; }
    const std::string& getErrorText() const { return m_error; }

private:
    struct Task;
    struct Attempt;

    // Runs the waiting logins one after another, on one worker thread.
    void runQueue();
    void runLogin(const Task& task);
    Attempt loginHttpsJson(const Task& task);
    Attempt loginHttpJson(const Task& task);
    Attempt attempt(const Task& task, bool https);
    void reportFailure(const Task& task, const Attempt& last);
    void reportException(const Task& task, const std::string& reason);
    void warnBeforePlainText(const Task& task);
    // The compact JSON body; nothing when a text is not valid UTF-8.
    static std::optional<std::string> requestBody(const Task& task, bool https);

    std::string m_characters;
    std::string m_worlds;
    std::string m_session;
    std::string m_error;

    std::mutex m_queueMutex;
    std::deque<std::shared_ptr<const Task>> m_queue;
    bool m_loginRunning{false};
};

using LoginHttpPtr = std::shared_ptr<LoginHttp>;
