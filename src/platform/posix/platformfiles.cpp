/*
 * Implements the file and path queries of Platform with POSIX calls and std::filesystem. The
 * methods that take a path first pass it through one helper that checks it and turns its
 * separators around. Failures come back as false, 0 or an empty or fallback string, and the
 * directory getters end their result in "/" so that callers can append a name directly.
 */
#include "platform/platform.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

#include "stdext/filename.h"

namespace {

// Callers may write Windows separators; on Linux they mean "/".
std::string nativePath(std::string path)
{
    stdext::check_file_name(path);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Seconds between 1601-01-01 and 1970-01-01, both UTC.
constexpr int64_t FileTimeEpochOffset = 11644473600LL;

} // namespace

// Replaces an existing target. The error_code overload turns a file system error into false
// instead of an exception.
bool Platform::copyFile(std::string from, std::string to)
{
    std::error_code error;
    return std::filesystem::copy_file(nativePath(std::move(from)), nativePath(std::move(to)),
                                      std::filesystem::copy_options::overwrite_existing, error);
}

// stat follows symbolic links, so a link to a missing target counts as absent, as does a
// directory.
bool Platform::fileExists(std::string file) const
{
    struct stat info{};
    return ::stat(nativePath(std::move(file)).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool Platform::removeFile(std::string file)
{
    return ::unlink(nativePath(std::move(file)).c_str()) == 0;
}

int64_t Platform::getFileModificationTime(std::string file) const
{
    struct stat info{};
    if (::stat(nativePath(std::move(file)).c_str(), &info) != 0)
        return 0;
    // Counts 100-nanosecond steps since 1601. One second and 500 ns after 1970 gives 11644473601 *
    // 10,000,000 + 5 = 116444736010000005.
    return (static_cast<int64_t>(info.st_mtim.tv_sec) + FileTimeEpochOffset) * 10'000'000
        + info.st_mtim.tv_nsec / 100;
}

std::string Platform::getCurrentDir() const
{
    std::error_code error;
    std::string dir = std::filesystem::current_path(error).string();
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

std::string Platform::getTempPath() const
{
    std::error_code error;
    std::string dir = std::filesystem::temp_directory_path(error).string();
    if (error || dir.empty())
        dir = "/tmp";
    if (dir.back() != '/')
        dir += '/';
    return dir;
}

std::string Platform::getExecutablePath() const
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer));
    // readlink cuts off silently, so a completely filled buffer may hold a partial path and is
    // refused. It adds no NUL either, hence the explicit length below.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof(buffer))
        return {};
    return std::string(buffer, static_cast<size_t>(length));
}
