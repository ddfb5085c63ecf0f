#include "stdext/atomicfile.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

namespace stdext {

namespace {

std::string systemError(int error)
{
    return std::strerror(error);
}

// A name no other save uses: this process's id and a counter, so that two
// saves of one file (two threads, or two processes) never share a temporary.
std::string temporaryName(const std::string& path)
{
    static std::atomic<unsigned> counter{0};
    return fmt::format("{}.{}-{}.tmp", path, ::getpid(), counter.fetch_add(1, std::memory_order_relaxed));
}

bool writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// Makes the rename itself durable; a file system that cannot sync a
// directory has still renamed, so a failure here is not reported.
void syncDirectoryOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

std::string save_file_atomically(const std::string& path, std::string_view data, int mode, bool* created)
{
    if (created)
        *created = false;
    struct stat existing{};
    const bool replacing = ::stat(path.c_str(), &existing) == 0;
    if (replacing && S_ISDIR(existing.st_mode))
        return systemError(EISDIR);

    const std::string temporary = temporaryName(path);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return systemError(errno);
    if (created)
        *created = true;

    const auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return systemError(error);
    };
    if (mode >= 0 && ::fchmod(fd, static_cast<mode_t>(mode)) != 0)
        return fail(errno);
    if (mode < 0 && replacing && ::fchmod(fd, existing.st_mode & 07777) != 0)
        return fail(errno);
    if (!writeAll(fd, data) || ::fsync(fd) != 0)
        return fail(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return systemError(error);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return systemError(error);
    }
    syncDirectoryOf(path);
    return {};
}

} // namespace stdext
