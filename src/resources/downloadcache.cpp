/*
 * Keeps finished downloads in a map guarded by one mutex and hands out shared, read-only bodies.
 * Storing and looking up both go through storedName, so they agree on the key.
 */
#include "resources/downloadcache.h"

#include <utility>

#include "core/global.h"

namespace
{
    Global<DownloadCache> s_downloads;
}

constinit DownloadCache& g_downloads = s_downloads.object;

std::string_view DownloadCache::storedName(std::string_view name)
{
    if (!name.empty() && name.front() == '/')
        name.remove_prefix(1);
    return name;
}

void DownloadCache::addDownloadedFile(std::string_view path, std::string body)
{
    // Built before the lock is taken, which keeps the allocation outside it.
    auto stored = std::make_shared<const std::string>(std::move(body));
    std::lock_guard lock(m_mutex);
    m_files.insert_or_assign(std::string(storedName(path)), std::move(stored));
}

DownloadCache::Body DownloadCache::getDownloadedFile(std::string_view name) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_files.find(storedName(name));
    // The caller shares ownership, so its body survives a later replacement or clear().
    return it == m_files.end() ? nullptr : it->second;
}

void DownloadCache::clear()
{
    std::lock_guard lock(m_mutex);
    m_files.clear();
}
