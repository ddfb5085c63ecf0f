#pragma once

// The update server's manifest and the local cache of file digests.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/updater/error.h"

namespace vask {

// One file of the installation.
struct Entry
{
    std::string P; // path relative to the game folder, "/" between pieces
    std::string M; // MD5 of the whole file; it names the object too
    int64_t S{0};  // size of the file
    int64_t Z{0};  // size of the gzip object
    int K{0};      // 1: an existing file is kept as it is
};

struct Manifest
{
    int64_t Format{0};
    std::string Version;
    std::string Exe;
    std::string News;
    std::optional<Entry> Launcher;
    std::vector<Entry> Files;
    std::vector<std::string> Delete;
};

// One remembered digest: the file's size and modification time (Unix
// nanoseconds) when its MD5 was taken.
struct cacheItem
{
    int64_t S{0};
    int64_t T{0};
    std::string M;
};

using Cache = std::map<std::string, cacheItem>;

// Decodes the JSON text of a manifest; keys match without regard to
// letter case, unknown keys are ignored and a missing one leaves its field
// empty. A failure is the decoder's message.
Error decodeManifest(std::string_view text, Manifest& manifest);

// Reads a cache text written by encodeCache item by item, with no copies:
// the views point into the text. It stops at the first thing encodeCache
// would not have written.
class OwnCacheReader
{
public:
    explicit OwnCacheReader(std::string_view text);
    // The next item into the fields below; false at the end or a fault.
    bool next();
    // Whether every item has been read and the text was all as expected.
    bool complete() const { return m_done && !m_failed; }
    bool failed() const { return m_failed; }

    std::string_view path;
    std::string_view digest;
    int64_t size{0};
    int64_t time{0};

private:
    bool take(std::string_view expected);
    bool plainText(std::string_view& out);
    bool number(int64_t& out);

    std::string_view m_text;
    size_t m_at{0};
    bool m_done{false};
    bool m_failed{false};
};

// The cache file's text: one compact JSON object, keys in sorted order.
std::string encodeCache(const Cache& cache);
// Any text that is not such an object gives an empty cache.
Cache decodeCache(std::string_view text);

} // namespace vask
