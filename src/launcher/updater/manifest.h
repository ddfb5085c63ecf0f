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

// The cache file's text: one compact JSON object, keys in sorted order.
std::string encodeCache(const Cache& cache);
// Any text that is not such an object gives an empty cache. `canonical`
// tells whether the text is exactly what encodeCache writes for the result.
Cache decodeCache(std::string_view text, bool* canonical = nullptr);

} // namespace vask
