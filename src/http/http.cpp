#include "http/http.h"

#include <utility>

#include "resources/downloadcache.h"

Http g_http;

void Http::init()
{
    m_running.store(true, std::memory_order_release);
    m_io.start();
}

void Http::terminate()
{
    m_running.store(false, std::memory_order_release);
    m_io.stop();
}

HttpResultPtr Http::getDownloadedFile(std::string name) const
{
    const DownloadCache::Body body = g_downloads.getDownloadedFile(std::move(name));
    if (!body)
        return nullptr;
    auto result = std::make_shared<HttpResult>();
    result->progress = 100;
    result->finished = true;
    result->body = *body;
    return result;
}

void Http::addDownloadedFile(std::string name, const HttpResultPtr& result)
{
    if (result)
        g_downloads.addDownloadedFile(std::move(name), result->body);
}
