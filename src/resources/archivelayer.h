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

// Writes all bytes to an open file and closes it in every case. False, with
// the archive layer's text in `error`, when a write came up short or the
// close failed: the file is then damaged.
bool writeWholeFile(PHYSFS_File* file, const void* data, size_t size, std::string& error);

} // namespace resources
