#pragma once

// Finished downloads of the HTTP service, which the virtual paths under the
// "/downloads" prefix name. The HTTP service stores each download that
// finishes without error; the resource manager only reads bodies.

#include <map>
#include <memory>
#include <mutex>
#include <string>

class DownloadCache
{
public:
    using Body = std::shared_ptr<const std::string>;

    // A later download to the same path replaces the earlier one.
    void addDownloadedFile(std::string path, std::string body);
    // The body stored under `name`, or null. One leading "/" of either
    // name is dropped, so "/a" and "a" are the same download.
    Body getDownloadedFile(std::string name) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::map<std::string, Body, std::less<>> m_files;
};

extern DownloadCache g_downloads;
