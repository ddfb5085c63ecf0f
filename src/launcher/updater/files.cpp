/*
 * Wraps POSIX file calls so that failures come back as Error values built from error numbers.
 * lookUp is lookUpAt relative to the working folder, readWholeFile gathers what readChunks
 * delivers, and makeFolders climbs with parentOf towards a folder that exists. Where a descriptor
 * must be closed after a failure, errno is copied first, because close may overwrite it.
 */
#include "launcher/updater/files.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vask {

Error lookUp(const std::string& path, FileInfo& info)
{
    return lookUpAt(AT_FDCWD, path.c_str(), path, info);
}

Error lookUpAt(int folder, const char* name, const std::string& path, FileInfo& info)
{
    info = {};
    struct stat st;
    // Flag 0 follows symbolic links, so a link whose target is gone counts as missing.
    if (::fstatat(folder, name, &st, 0) != 0) {
        // ENOTDIR means that a parent in the path is not a folder, so nothing can exist below it.
        if (errno == ENOENT || errno == ENOTDIR)
            return {};
        return Error::system("stat", path, errno);
    }
    info.exists = true;
    info.folder = S_ISDIR(st.st_mode);
    info.size = st.st_size;
    info.modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return {};
}

// size must be above 0, as a read of zero bytes looks like the end of the file. Pieces handed out
// before a failure are not taken back.
Error readChunks(const std::string& path, char* buffer, size_t size, const std::function<void(const char*, size_t)>& take)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Error::system("open", path, errno);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            return Error::system("read", path, error);
        }
        take(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return {};
}

Error readWholeFile(const std::string& path, std::string& text)
{
    text.clear();
    char buffer[64 * 1024];
    return readChunks(path, buffer, sizeof(buffer), [&](const char* data, size_t size) { text.append(data, size); });
}

Error writeWholeFile(const std::string& path, const std::string& text, mode_t mode)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return Error::system("open", path, errno);
    size_t done = 0;
    while (done < text.size()) {
        // write may accept fewer bytes than asked, so done moves on by the count returned.
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            return Error::system("write", path, error);
        }
        done += static_cast<size_t>(wrote);
    }
    // Some file systems report a failed write only on closing.
    if (::close(fd) != 0)
        return Error::system("close", path, errno);
    return {};
}

Error makeFolders(const std::string& path)
{
    if (path.empty())
        return {};
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return {};
        return Error::system("mkdir", path, ENOTDIR);
    }
    const std::string parent = parentOf(path);
    if (parent != path && parent != "." && parent != "/") {
        if (Error error = makeFolders(parent))
            return error;
    }
    // EEXIST is accepted because another process may have made the folder since the stat above.
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        return Error::system("mkdir", path, errno);
    return {};
}

std::string parentOf(const std::string& path)
{
    // Trailing slashes are skipped: for "a/b/" end stops at 3, the slash is found at 1 and the
    // result is "a".
    size_t end = path.size();
    while (end > 1 && path[end - 1] == '/')
        --end;
    const size_t slash = path.rfind('/', end - 1);
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

void removeQuietly(const std::string& path)
{
    ::unlink(path.c_str());
}

} // namespace vask
