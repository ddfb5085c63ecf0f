#include "stdext/atomicfile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

namespace stdext {

namespace {

std::string systemError(int error)
{
    return std::strerror(error);
}

// Links followed at the most before a save gives up, as the system does.
constexpr int MaxLinkHops = 40;

// A name no other save uses: this process's id and a counter, so that two
// saves of one file (two threads, or two processes) never share a temporary.
std::string temporaryName(const std::string& path)
{
    static std::atomic<unsigned> counter{0};
    return fmt::format("{}.{}-{}.tmp", path, ::getpid(), counter.fetch_add(1, std::memory_order_relaxed));
}

// Whether `name` is one that temporaryName gave for a file named `base`.
bool isTemporaryOf(std::string_view name, std::string_view base)
{
    constexpr std::string_view Suffix = ".tmp";
    if (name.size() <= base.size() + 1 + Suffix.size() || name.substr(0, base.size()) != base || name[base.size()] != '.' ||
        name.substr(name.size() - Suffix.size()) != Suffix)
        return false;
    const std::string_view middle = name.substr(base.size() + 1, name.size() - base.size() - 1 - Suffix.size());
    const size_t dash = middle.find('-');
    const auto digits = [](std::string_view text) {
        return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    return dash != std::string_view::npos && digits(middle.substr(0, dash)) && digits(middle.substr(dash + 1));
}

std::string directoryOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The file a save replaces: a symbolic link (or a chain of them) is followed
// to the file it names, so the link stays a link. False with the reason when
// the chain cannot be read or does not end.
bool followLinks(std::string& path, int& error)
{
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        struct stat entry{};
        if (::lstat(path.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode))
            return true;
        std::string target(static_cast<size_t>(std::max<off_t>(entry.st_size, 0)) + 256, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0) {
            error = errno;
            return false;
        }
        target.resize(static_cast<size_t>(length));
        // A relative target is read from the link's own directory.
        if (target.empty() || target.front() != '/') {
            const size_t slash = path.find_last_of('/');
            if (slash != std::string::npos)
                target.insert(0, path, 0, slash + 1);
        }
        path = std::move(target);
    }
    error = ELOOP;
    return false;
}

// Removes what earlier saves of `path` left when they were killed midway.
// A save under way holds a lock on its temporary, which ends with its
// process; only the temporaries that nobody holds go.
void removeStaleTemporaries(const std::string& path)
{
    const std::string dir = directoryOf(path);
    const size_t slash = path.find_last_of('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* listing = ::opendir(dir.c_str());
    if (!listing)
        return;
    while (const dirent* entry = ::readdir(listing)) {
        if (!isTemporaryOf(entry->d_name, base))
            continue;
        const std::string stale = dir + "/" + entry->d_name;
        const int fd = ::open(stale.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(stale.c_str());
        ::close(fd);
    }
    ::closedir(listing);
}

// A new temporary beside `path`, locked until `lockFd` closes (a second
// descriptor, so the lock outlasts the close of the written one; -1 where
// the file system gives no descriptor to lock). A cleaner that took it in
// the moment before the lock has removed it: then another.
int openTemporary(const std::string& path, std::string& temporary, int& lockFd)
{
    for (int attempt = 0;; ++attempt) {
        temporary = temporaryName(path);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0)
            return -1;
        lockFd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
        if (lockFd >= 0)
            ::flock(lockFd, LOCK_EX);
        struct stat state{};
        if (attempt == 3 || ::fstat(fd, &state) != 0 || state.st_nlink > 0)
            return fd;
        if (lockFd >= 0)
            ::close(lockFd);
        ::close(fd);
    }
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
    const std::string dir = directoryOf(path);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

std::string save_file_atomically(const std::string& linkOrPath, std::string_view data, int mode, bool* created)
{
    if (created)
        *created = false;
    std::string path = linkOrPath;
    int linkError = 0;
    if (!followLinks(path, linkError))
        return systemError(linkError);
    struct stat existing{};
    const bool replacing = ::stat(path.c_str(), &existing) == 0;
    if (replacing && S_ISDIR(existing.st_mode))
        return systemError(EISDIR);

    removeStaleTemporaries(path);
    std::string temporary;
    int lockFd = -1;
    const int fd = openTemporary(path, temporary, lockFd);
    if (fd < 0)
        return systemError(errno);
    if (created)
        *created = true;

    // The lock goes last, once the temporary is renamed or removed.
    const auto end = [&](int error) {
        if (error != 0)
            ::unlink(temporary.c_str());
        if (lockFd >= 0)
            ::close(lockFd);
        return error != 0 ? systemError(error) : std::string();
    };
    const auto fail = [&](int error) {
        ::close(fd);
        return end(error);
    };
    if (mode >= 0 && ::fchmod(fd, static_cast<mode_t>(mode)) != 0)
        return fail(errno);
    if (mode < 0 && replacing && ::fchmod(fd, existing.st_mode & 07777) != 0)
        return fail(errno);
    if (!writeAll(fd, data) || ::fsync(fd) != 0)
        return fail(errno);
    if (::close(fd) != 0)
        return end(errno);
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        return end(errno);
    end(0);
    syncDirectoryOf(path);
    return {};
}

} // namespace stdext
