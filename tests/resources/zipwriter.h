/*
 * Builds small zip archives for tests without a zip library. Two buffers grow side by side, one
 * with a local header and the data of each file, the other with the matching central directory
 * records. The second is appended to the first, followed by the end record that tells a reader
 * where the directory starts. All numbers go through one little-endian writer.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/files.h"
#include "stdext/checksum.h"

namespace resourcetest {

namespace detail {

// Writes the lowest `bytes` bytes, lowest first: 0x04034b50 with 4 gives 50 4b 03 04.
inline void putLittleEndian(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace detail

// Writes `zipFile` holding every regular file under `sourceDir`, named by its
// path relative to it, stored without compression (as a plain zip archiver
// writes by default). Throws when a file cannot be written.
inline void makeZip(const std::filesystem::path& sourceDir, const std::filesystem::path& zipFile)
{
    namespace fs = std::filesystem;
    using detail::putLittleEndian;

    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(sourceDir))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    // Directory iteration has no fixed order; sorting gives the same entry order for the same
    // tree.
    std::sort(files.begin(), files.end());

    std::string archive;
    std::string directory;
    for (const fs::path& file : files) {
        const std::string name = fs::relative(file, sourceDir).generic_string();
        const std::string data = readFile(file);
        const uint32_t crc = stdext::crc32(data);
        const auto size = static_cast<uint32_t>(data.size());
        // Taken before the local header is appended, because the central record must point at the
        // start of that header.
        const auto offset = static_cast<uint32_t>(archive.size());

        // Version 2.0, no flags, stored, time and date 1980-01-01 00:00.
        const auto common = [&](std::string& out) {
            // These fields stand in the same order in the local header and the central record, so
            // one lambda serves both. The date 0x21 is month 1 shifted left by 5 plus day 1, with
            // year 0 meaning 1980.
            putLittleEndian(out, 20, 2);
            putLittleEndian(out, 0, 2);
            putLittleEndian(out, 0, 2);
            putLittleEndian(out, 0, 2);
            putLittleEndian(out, 0x21, 2);
            putLittleEndian(out, crc, 4);
            // Written twice, as compressed and uncompressed size, which are equal for stored data.
            putLittleEndian(out, size, 4);
            putLittleEndian(out, size, 4);
            putLittleEndian(out, static_cast<uint32_t>(name.size()), 2);
            putLittleEndian(out, 0, 2);
        };

        putLittleEndian(archive, 0x04034b50, 4);
        common(archive);
        archive += name;
        archive += data;

        putLittleEndian(directory, 0x02014b50, 4);
        // The version that made the entry, a field only the central record has, ahead of the
        // shared ones.
        putLittleEndian(directory, 20, 2);
        common(directory);
        putLittleEndian(directory, 0, 2); // comment length
        putLittleEndian(directory, 0, 2); // disk
        putLittleEndian(directory, 0, 2); // internal attributes
        putLittleEndian(directory, 0, 4); // external attributes
        putLittleEndian(directory, offset, 4);
        directory += name;
    }

    // Must be read before the directory is appended, while the archive's size is still the
    // directory's start.
    const auto directoryOffset = static_cast<uint32_t>(archive.size());
    archive += directory;
    putLittleEndian(archive, 0x06054b50, 4);
    putLittleEndian(archive, 0, 2);
    putLittleEndian(archive, 0, 2);
    // Entries on this disk, then entries in total; the same number in a single-part archive.
    putLittleEndian(archive, static_cast<uint32_t>(files.size()), 2);
    putLittleEndian(archive, static_cast<uint32_t>(files.size()), 2);
    putLittleEndian(archive, static_cast<uint32_t>(directory.size()), 4);
    putLittleEndian(archive, directoryOffset, 4);
    putLittleEndian(archive, 0, 2);
    writeFile(zipFile, archive);
}

} // namespace resourcetest
