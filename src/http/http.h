#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "http/httprequest.h"
#include "http/httpresult.h"
#include "net/iothread.h"

// The HTTP service for Lua. Requests return an operation id at once; the
// work runs on the service's one I/O thread and every report comes back as
// an event on the logic thread that calls a field of the Lua table g_http
// ("onGet", "onGetProgress", ...), the operation id first. Settings and ids
// belong to the logic thread; the live operations to the I/O thread.
// Finished downloads live in the resource manager's download cache, the one
// place the "/downloads" paths and file updates read them from.
class Http
{
public:
    // Another kind of operation on the I/O thread (WebSocket connections)
    // joins cancel and shutdown; it is added, and every call runs, on the
    // I/O thread, and it takes part from the task that adds it on. Shutdown
    // calls closeAll, lets the I/O thread run while anyOpen holds, for a
    // bounded time, and then calls dropAll, which must stop every connection
    // at once.
    struct OperationKind
    {
        std::function<void(int operationId)> cancel;
        std::function<void()> closeAll;
        std::function<bool()> anyOpen;
        std::function<void()> dropAll;
    };

    Http();
    ~Http();
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    void init();
    // Closes every live operation on the I/O thread and, once the closes
    // ended or a bounded wait passed, drops the connections still open;
    // then stops the thread.
    void terminate();
    bool isRunning() const { return m_running.load(std::memory_order_acquire); }

    // For requests made afterwards.
    void setUserAgent(std::string userAgent) { m_userAgent = std::move(userAgent); }
    void setEnableTimeOutOnReadWrite(bool enabled) { m_timeoutOnReadWrite = enabled; }
    void addCustomHeader(std::string name, std::string value) { m_customHeaders[std::move(name)] = std::move(value); }
    // The longest body a get or post hands to Lua, and that a download
    // without a declared length may reach (a download that declares its
    // length is held to that); longer ones end with an error. 64 MiB by
    // default; a value below 1 keeps the setting.
    void setMaxBodySize(int64_t bytes);
    int64_t getMaxBodySize() const { return static_cast<int64_t>(m_maxBodySize); }

    // A time-out of 0 means 2 seconds.
    int get(std::string url, int timeout);
    // -1 without data.
    int post(std::string url, std::string data, int timeout, bool isJson, bool requireContentLength);
    int download(std::string url, std::string path, int timeout);
    // Asks the operation to end; its final report follows. Always true.
    bool cancel(int operationId);

    // WebSocket connections (httpwebsockets.cpp), reported to "onWsOpen",
    // "onWsMessage", "onWsError" and "onWsClose". A time-out of 0 means 2
    // seconds. wsSend and wsClose are always true; an id without a live
    // connection does nothing.
    int ws(std::string url, int timeout);
    bool wsSend(int operationId, std::string message);
    bool wsClose(int operationId);

    // A finished download by its target path (one leading "/" ignored);
    // empty when there is none. Only the body is kept of a download.
    HttpResultPtr getDownloadedFile(std::string name) const;
    // Logic thread, when a download finished without error; the result stays
    // the caller's, for the handlers still to see it.
    void addDownloadedFile(std::string name, const HttpResultPtr& result);

    // For the other operation kinds that share the I/O thread.
    asio::io_context& ioContext() { return m_io.context(); }
    // Logic thread: the id of an operation being accepted.
    int takeOperationId() { return m_nextOperationId++; }
    const std::string& getUserAgent() const { return m_userAgent; }
    const HttpHeaders& getCustomHeaders() const { return m_customHeaders; }
    // I/O thread.
    void addOperationKind(OperationKind kind);

private:
    enum class Kind { Get, Post, Download };
    struct Request;
    struct Websockets;

    int submit(Request request);
    void startOperation(const Request& request);
    void report(const Request& request, const HttpResultPtr& result);
    void closeAll();
    bool anyOpen() const;
    void dropAll();

    IoThread m_io;
    std::atomic<bool> m_running{false};
    bool m_timeoutOnReadWrite{false};
    size_t m_maxBodySize{64u << 20};
    int m_nextOperationId{1};
    std::string m_userAgent;
    HttpHeaders m_customHeaders;
    // I/O thread only.
    std::unordered_map<int, HttpResultPtr> m_operations;
    std::vector<OperationKind> m_operationKinds;
    std::shared_ptr<Websockets> m_websockets;
    Websockets& websockets();
};

extern Http& g_http;
