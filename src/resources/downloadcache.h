#pragma once

// Finished downloads of the HTTP service, which the virtual paths under the
// "/downloads" prefix name. The HTTP service stores each download that
// finishes without error; the resource manager only reads bodies.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

class DownloadCache
{
public:
    using Body = std::shared_ptr<const std::string>;

    // The name a download is kept under: one leading "/" dropped, so "/a"
    // and "a" are the same download.
    static std::string_view storedName(std::string_view name);

    // A later download to the same path replaces the earlier one.
    void addDownloadedFile(std::string_view path, std::string body);
    // The body stored under `name`, or null.
    Body getDownloadedFile(std::string_view name) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::map<std::string, Body, std::less<>> m_files;
};

extern DownloadCache& g_downloads;
