#include "resources/buildselection.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <optional>
#include <vector>

#include "platform/platform.h"
#include "resources/resourcemanager.h"
#include "stdext/string.h"

namespace fs = std::filesystem;

namespace resources {

namespace {

using FileTime = fs::file_time_type;

struct BuildFamily
{
    std::string key;
    fs::path extension;

    bool contains(const fs::path& file) const
    {
        // The name first: a program in a large folder (/usr/bin) asks the
        // file system only about its own builds, not about every entry.
        if (file.extension() != extension || buildKey(file) != key)
            return false;
        // status follows links; a missing entry is simply no build.
        const fs::file_status status = fs::status(file);
        if (!fs::is_regular_file(status))
            return false;
        constexpr auto anyExec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
        return (status.permissions() & anyExec) != fs::perms::none;
    }
};

std::optional<FileTime> lastWriteTime(const fs::path& file)
{
    std::error_code error;
    const FileTime time = fs::last_write_time(file, error);
    if (error)
        return std::nullopt;
    return time;
}

bool isSameFile(const fs::path& a, const fs::path& b)
{
    std::error_code error;
    return a == b || fs::equivalent(a, b, error);
}

} // namespace

std::string buildKey(const fs::path& file)
{
    // Only what buildFileName appends is cut: "korvalin-server" is another
    // program, not a build of "korvalin".
    const std::string fullStem = file.stem().string();
    std::string_view stem = fullStem;
    for (;;) {
        const size_t dash = stem.rfind('-');
        if (dash == std::string_view::npos || dash + 1 == stem.size())
            break;
        const std::string_view suffix = stem.substr(dash + 1);
        if (!std::all_of(suffix.begin(), suffix.end(), [](char c) { return c >= '0' && c <= '9'; }))
            break;
        stem = stem.substr(0, dash);
    }
    return stdext::tolower(stem);
}

std::string buildFileName(const fs::path& own, int64_t unixSeconds)
{
    return own.stem().string() + "-" + std::to_string(unixSeconds) + own.extension().string();
}

bool launchNewestBuild(const fs::path& own, const std::vector<std::string>& args)
{
    const fs::path dir = own.parent_path();
    const BuildFamily family{buildKey(own), own.extension()};

    fs::path best = own;
    FileTime bestTime = lastWriteTime(own).value_or(FileTime::min());
    // One pass over the folder: the builds are few, the folder may be large.
    std::vector<fs::path> builds;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (!family.contains(entry.path()))
            continue;
        builds.push_back(entry.path());
        const auto time = lastWriteTime(entry.path());
        if (time && *time > bestTime) {
            best = entry.path();
            bestTime = *time;
        }
    }

    // The running executable stays: Linux would let us delete it from under ourselves.
    for (const fs::path& build : builds) {
        if (isSameFile(build, best) || isSameFile(build, own))
            continue;
        std::error_code ignored;
        fs::remove(build, ignored);
    }

    if (isSameFile(best, own))
        return false;
    return g_platform.spawnProcess(best.string(), args);
}

} // namespace resources

bool ResourceManager::launchCorrect(const std::vector<std::string>& args)
{
    return resources::launchNewestBuild(m_executablePath, args);
}
