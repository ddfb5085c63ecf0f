#include "http/http.h"

Http g_http;

namespace {

void dropLeadingSlash(std::string& name)
{
    if (!name.empty() && name.front() == '/')
        name.erase(0, 1);
}

}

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

HttpResultPtr Http::getDownloadedFile(std::string name)
{
    dropLeadingSlash(name);
    std::lock_guard lock(m_downloadsMutex);
    const auto it = m_downloads.find(name);
    return it == m_downloads.end() ? nullptr : it->second;
}

void Http::addDownloadedFile(std::string name, HttpResultPtr result)
{
    dropLeadingSlash(name);
    std::lock_guard lock(m_downloadsMutex);
    m_downloads[std::move(name)] = std::move(result);
}
