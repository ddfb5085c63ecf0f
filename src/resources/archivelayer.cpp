#include "resources/archivelayer.h"

#include <algorithm>

#include <physfs.h>

#include "stdext/exception.h"

namespace resources {

std::string lastArchiveError()
{
    const char* text = PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
    return text ? text : "";
}

std::string readWholeFile(PHYSFS_File* file, const std::string& name)
{
    const PHYSFS_sint64 length = PHYSFS_fileLength(file);
    if (length > MaxFileLength) {
        PHYSFS_close(file);
        throw stdext::exception("unable to read file '{}': file is too large ({} bytes, the limit is {})", name, length, MaxFileLength);
    }
    std::string data(static_cast<size_t>(std::max<PHYSFS_sint64>(length, 0)), '\0');
    const PHYSFS_sint64 count = length < 0 ? -1 : PHYSFS_readBytes(file, data.data(), data.size());
    if (count != length) {
        const std::string error = lastArchiveError();
        PHYSFS_close(file);
        throw stdext::exception("unable to read file '{}': {}", name, error);
    }
    PHYSFS_close(file);
    return data;
}

bool writeWholeFile(PHYSFS_File* file, const void* data, size_t size, std::string& error)
{
    const bool written = PHYSFS_writeBytes(file, data, size) == static_cast<PHYSFS_sint64>(size);
    if (!written)
        error = lastArchiveError();
    const bool closed = PHYSFS_close(file) != 0;
    if (!closed && written)
        error = lastArchiveError();
    return written && closed;
}

} // namespace resources
