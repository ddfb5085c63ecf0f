#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <physfs.h>

#include "core/logger.h"
#include "resources/archivelayer.h"
#include "resources/resourcemanager.h"
#include "stdext/checksum.h"
#include "stdext/exception.h"
#include "stdext/filename.h"
#include "stdext/math.h"

namespace {

// Kept for the life of the process, so a file's first checksum sticks. Only
// the Lua thread asks, so there is no lock.
std::unordered_map<std::string, std::string>& checksumCache()
{
    static std::unordered_map<std::string, std::string> cache;
    return cache;
}

std::string executableChecksum;

// Lower-case hexadecimal without leading zeros, as g_crypt.crc32 writes it.
std::string crc32Text(std::string_view data)
{
    return stdext::dec_to_hex(stdext::crc32(data));
}

// The checksum of a file of the tree by its unresolved path; empty when it
// cannot be opened or read.
std::string computeChecksum(const std::string& path)
{
    PHYSFS_File* file = PHYSFS_openRead(path.c_str());
    if (!file)
        return {};
    try {
        return crc32Text(resources::readWholeFile(file, path));
    } catch (const stdext::exception& e) {
        g_logger.error("Unable to compute the checksum of '{}': {}", path, e.what());
        return {};
    }
}

} // namespace

std::string ResourceManager::fileChecksum(const std::string& path)
{
    stdext::check_file_name(path);
    auto& cache = checksumCache();
    if (const auto it = cache.find(path); it != cache.end())
        return it->second;
    std::string checksum = computeChecksum(path);
    if (!checksum.empty())
        cache.emplace(path, checksum);
    return checksum;
}

std::map<std::string, std::string> ResourceManager::filesChecksums()
{
    std::map<std::string, std::string> checksums;
    for (const std::string& path : listDirectoryFiles("/", true, false, true)) {
        std::string checksum = computeChecksum(path);
        if (!checksum.empty())
            checksums.emplace(path, std::move(checksum));
    }
    return checksums;
}

std::string ResourceManager::selfChecksum()
{
    if (!executableChecksum.empty())
        return executableChecksum;
    std::ifstream file(m_executablePath, std::ios::binary);
    if (!file)
        return {};
    const std::string data{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad())
        return {};
    executableChecksum = crc32Text(data);
    return executableChecksum;
}
