#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "net/iothread.h"

// The outcome of one HTTP request or download.
struct HttpResult
{
    std::string url;
    int status{0};
    int progress{0};
    bool finished{false};
    std::string body;
    std::string error;
};

using HttpResultPtr = std::shared_ptr<HttpResult>;

// The HTTP service for Lua; its I/O context runs on a thread of its own.
// Finished downloads live in the resource manager's download cache, the one
// place the "/downloads" paths and file updates read them from.
class Http
{
public:
    void init();
    void terminate();
    bool isRunning() const { return m_running.load(std::memory_order_acquire); }

    // A finished download by its target path (one leading "/" ignored);
    // empty when there is none. Only the body is kept of a download.
    HttpResultPtr getDownloadedFile(std::string name) const;
    // Logic thread, when a download finished without error; the result stays
    // the caller's, for the handlers still to see it.
    void addDownloadedFile(std::string name, const HttpResultPtr& result);

private:
    IoThread m_io;
    std::atomic<bool> m_running{false};
};

extern Http g_http;
