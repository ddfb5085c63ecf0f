#pragma once

// Builds of the client beside its executable: files named by the same stem
// (letter case ignored) followed by any number of "-<digits>" stamps, as
// buildFileName writes them, and the same extension. Only regular files with
// an execute bit count.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace resources {

// The lower-cased stem without its trailing "-<digits>" stamps.
std::string buildKey(const std::filesystem::path& file);

// Name of a new build of `own`: stem + "-" + Unix seconds + extension.
std::string buildFileName(const std::filesystem::path& own, int64_t unixSeconds);

// Deletes every build of `own` but the newest (and never `own` itself), then
// starts the newest with `args` when it is not `own`. True when one started;
// false also when starting it failed, so the running program goes on.
bool launchNewestBuild(const std::filesystem::path& own, const std::vector<std::string>& args);

} // namespace resources
