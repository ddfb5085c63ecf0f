#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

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
class Http
{
public:
    void init();
    void terminate();
    bool isRunning() const { return m_running.load(std::memory_order_acquire); }

    // A finished download by its target path (one leading "/" ignored);
    // empty when there is none.
    HttpResultPtr getDownloadedFile(std::string name);
    // Logic thread, when a download finished without error.
    void addDownloadedFile(std::string name, HttpResultPtr result);

private:
    IoThread m_io;
    std::atomic<bool> m_running{false};
    std::mutex m_downloadsMutex;
    std::unordered_map<std::string, HttpResultPtr> m_downloads;
};

extern Http g_http;
