#pragma once

// Small helpers over the archive layer shared by the resource sources.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

struct PHYSFS_File;

namespace resources {

// The archive layer's text for its last error (reading it clears it).
std::string lastArchiveError();

// File lengths are held as signed 32-bit counts.
constexpr int64_t MaxFileLength = std::numeric_limits<int32_t>::max();

// The whole contents of an open file, which is closed in every case. Throws
// stdext::exception naming `name` when the file is too large or unreadable.
std::string readWholeFile(PHYSFS_File* file, const std::string& name);

// The real path of `fileName` in the write directory, for the saves that
// replace a file by renaming, which the archive layer cannot do. The name is
// checked as the archive layer checks the names it writes (no "." or ".."
// component, no ":"). Empty, with the reason in `error`, when there is no
// write directory or the name is refused.
std::string realWritePath(const std::string& fileName, std::string& error);

} // namespace resources
