/*
 * Wraps PhysFS for the resource code: it turns the last error into text, reads an open file into a
 * string, and builds real paths under the write directory. Reading reports failure by exception,
 * whereas realWritePath returns an empty path and fills in the error argument.
 */
#include "resources/archivelayer.h"

#include <algorithm>

#include <physfs.h>

#include "stdext/exception.h"
#include "stdext/string.h"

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
        // The error text is fetched before the close, since closing is another archive call and
        // could replace it.
        const std::string error = lastArchiveError();
        PHYSFS_close(file);
        throw stdext::exception("unable to read file '{}': {}", name, error);
    }
    PHYSFS_close(file);
    return data;
}

std::string realWritePath(const std::string& fileName, std::string& error)
{
    const char* writeDir = PHYSFS_getWriteDir();
    if (!writeDir) {
        error = PHYSFS_getErrorByCode(PHYSFS_ERR_NO_WRITE_DIR);
        return {};
    }
    std::string relative;
    // One bad component refuses the whole name, so the joined result cannot climb out of the write
    // directory through "..".
    for (const std::string& part : stdext::split(fileName, "/")) {
        if (part == "." || part == ".." || part.find(':') != std::string::npos) {
            error = PHYSFS_getErrorByCode(PHYSFS_ERR_BAD_FILENAME);
            return {};
        }
        relative += '/';
        relative += part;
    }
    if (relative.empty()) {
        error = PHYSFS_getErrorByCode(PHYSFS_ERR_BAD_FILENAME);
        return {};
    }
    std::string path = writeDir;
    // Each part already brings its own slash: "/data/" and "a/b" give "/data/a/b", and a write
    // directory of "/" shrinks to nothing and gives "/a/b".
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    return path + relative;
}

} // namespace resources
