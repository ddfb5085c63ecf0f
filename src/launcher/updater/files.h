#pragma once

// The few file operations of the updater, with failures as values.

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>

#include "launcher/updater/error.h"

namespace vask {

struct FileInfo
{
    bool exists{false};
    bool folder{false};
    int64_t size{0};
    // Modification time in nanoseconds since the Unix epoch.
    int64_t modified{0};
};

// A missing file is no failure: `exists` is false.
Error lookUp(const std::string& path, FileInfo& info);
// The same for `name` in the folder open as `folder` (a descriptor);
// `path` names the file in a failure.
Error lookUpAt(int folder, const char* name, const std::string& path, FileInfo& info);
// Hands the file's bytes to `take` piece by piece, through `buffer`.
Error readChunks(const std::string& path, char* buffer, size_t size, const std::function<void(const char*, size_t)>& take);
Error readWholeFile(const std::string& path, std::string& text);
// Created or truncated with the mode (less the umask).
Error writeWholeFile(const std::string& path, const std::string& text, mode_t mode);
// The folder and its parents, each made with mode 0755.
Error makeFolders(const std::string& path);
// The folder part of a path ("." when it has none).
std::string parentOf(const std::string& path);
void removeQuietly(const std::string& path);

} // namespace vask
