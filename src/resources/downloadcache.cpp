#include "resources/downloadcache.h"

DownloadCache g_downloads;

namespace {

void dropLeadingSlash(std::string& name)
{
    if (!name.empty() && name.front() == '/')
        name.erase(0, 1);
}

} // namespace

void DownloadCache::addDownloadedFile(std::string path, std::string body)
{
    dropLeadingSlash(path);
    auto stored = std::make_shared<const std::string>(std::move(body));
    std::lock_guard lock(m_mutex);
    m_files[std::move(path)] = std::move(stored);
}

DownloadCache::Body DownloadCache::getDownloadedFile(std::string name) const
{
    dropLeadingSlash(name);
    std::lock_guard lock(m_mutex);
    const auto it = m_files.find(name);
    return it == m_files.end() ? nullptr : it->second;
}

void DownloadCache::clear()
{
    std::lock_guard lock(m_mutex);
    m_files.clear();
}
