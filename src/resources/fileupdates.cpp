#include <map>
#include <string>
#include <string_view>

#include "core/logger.h"
#include "resources/archivelayer.h"
#include "resources/buildselection.h"
#include "resources/downloadcache.h"
#include "resources/resourcemanager.h"
#include "stdext/atomicfile.h"
#include "stdext/digest.h"
#include "stdext/filename.h"
#include "stdext/string.h"

namespace {

// Writes the whole body to a new executable file of the write directory;
// false (the failure logged, nothing left behind) when any step fails. A
// file that cannot even be made ends the program.
bool writeBuild(const std::string& name, const std::string& body)
{
    std::string error;
    const std::string path = resources::realWritePath(name, error);
    bool created = false;
    if (!path.empty())
        error = stdext::save_file_atomically(path, body, 0755, &created);
    if (error.empty())
        return true;
    if (!created)
        g_logger.fatal("can't open {} for writing: {}", name, error);
    else
        g_logger.error("can't write {}: {}", name, error);
    return false;
}

// Whether a downloaded body matches its expected digest; a mismatch is logged.
bool verified(const std::string& name, const std::string& body, std::string_view expectedDigest)
{
    if (expectedDigest.size() != 32 && expectedDigest.size() != 64) {
        g_logger.error("Cannot verify file: {}, no MD5 or SHA-256 digest given", name);
        return false;
    }
    if (!stdext::matches_digest(body, expectedDigest)) {
        g_logger.error("Cannot verify file: {}, its digest does not match", name);
        return false;
    }
    return true;
}

} // namespace

void ResourceManager::updateFiles(const std::map<std::string, std::string>& files)
{
    g_logger.info("Updating client, {} files", files.size());

    const std::string previousWriteDir = m_writeDir;
    setWriteDir(m_workDir);

    for (const auto& [fileName, digest] : files) {
        // "/" alone keeps its slash: it names no download and is reported.
        const std::string name(fileName.size() > 1 ? DownloadCache::storedName(fileName) : fileName);
        if (name.empty())
            continue;
        // A name the file system cannot take is refused alone; the others go on.
        try {
            stdext::check_file_name(name);
        } catch (const std::exception& e) {
            g_logger.error("Cannot update file: {}", e.what());
            continue;
        }
        const DownloadCache::Body body = g_downloads.getDownloadedFile(name);
        if (!body) {
            g_logger.error("Cannot find file: {} in downloads", name);
            continue;
        }
        if (verified(name, *body, digest) && !writeFileContents(name, body->data(), body->size(), true))
            g_logger.error("Cannot write file: {}", name);
    }

    setWriteDir(previousWriteDir);
}

void ResourceManager::updateExecutable(std::string fileName, const std::string& expectedDigest)
{
    stdext::check_file_name(fileName);
    if (fileName.size() <= 2) {
        g_logger.fatal("Invalid executable name");
        return;
    }
    const std::string name(DownloadCache::storedName(fileName));
    const DownloadCache::Body body = g_downloads.getDownloadedFile(name);
    if (!body) {
        g_logger.fatal("Cannot find executable: {} in downloads", name);
        return;
    }

    const std::string previousWriteDir = m_writeDir;
    setWriteDir(m_workDir);

    const std::string buildName = resources::buildFileName(m_executablePath, stdext::time());
    g_logger.info("Updating binary file: {}", buildName);

    if (verified(name, *body, expectedDigest))
        writeBuild(buildName, *body);
    setWriteDir(previousWriteDir);
}
