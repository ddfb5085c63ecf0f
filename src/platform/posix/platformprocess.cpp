/*
 * Recovers the command line and starts other programs for Platform, directly or through the
 * desktop opener. The two open methods wrap their checked opener in a callable, which runs at once
 * or is handed to the event dispatcher. Every start ends in platform::spawnDetached, so true means
 * that the program was started, not that it succeeded.
 */
#include "platform/platform.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <unistd.h>

#include "events/eventdispatcher.h"
#include "platform/posix/spawn.h"
#include "stdext/filename.h"

namespace {

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// Only web addresses reach the desktop opener: anything else (files, other
// schemes, option-like texts) could make it run or open something local.
bool openWebUrl(const std::string& url)
{
    if (!startsWith(url, "http://") && !startsWith(url, "https://"))
        return false;
    return platform::spawnDetached("xdg-open", {url});
}

bool openDirectory(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::is_directory(path, error))
        return false;
    // An absolute path can never be taken for an option of the opener.
    const std::string absolute = std::filesystem::absolute(path, error).string();
    if (error)
        return false;
    return platform::spawnDetached("xdg-open", {absolute});
}

// A deferred opener has not run when this returns, so true then only means that it was scheduled;
// its own result is dropped.
bool runNowOrLater(std::function<bool()> opener, bool now)
{
    if (now)
        return opener();
    g_dispatcher.scheduleEvent([opener = std::move(opener)] { opener(); }, 50);
    return true;
}

} // namespace

void Platform::init(std::vector<std::string>& args)
{
    m_device = {Desktop, Linux};

    // The kernel keeps the arguments exactly as exec received them.
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    const std::string raw{std::istreambuf_iterator<char>(cmdline), std::istreambuf_iterator<char>()};
    // When the arguments cannot be read, the caller's `args` stay as they were.
    if (cmdline.bad() || raw.empty())
        return;

    // Each argument ends in a NUL. For "app\0-x\0" the loop takes 0 to 3, then 4 to 6, and stops
    // at 7, so the last NUL adds no empty argument, while an empty one in the middle is kept.
    std::vector<std::string> split;
    size_t start = 0;
    while (start < raw.size()) {
        size_t end = raw.find('\0', start);
        if (end == std::string::npos)
            end = raw.size();
        split.emplace_back(raw, start, end - start);
        start = end + 1;
    }
    args = std::move(split);
}

bool Platform::spawnProcess(std::string process, const std::vector<std::string>& args)
{
    return platform::spawnDetached(process, args);
}

int Platform::getProcessId() const
{
    return static_cast<int>(::getpid());
}

bool Platform::openUrl(std::string url, bool now)
{
    if (url.find("http://") == std::string::npos && url.find("https://") == std::string::npos)
        url.insert(0, "http://");
    // The callable holds its own copy of the address, because it may run after this call's
    // parameter is gone.
    return runNowOrLater([url] { return openWebUrl(url); }, now);
}

bool Platform::openDir(std::string path, bool now)
{
    stdext::check_file_name(path);
    return runNowOrLater([path] { return openDirectory(path); }, now);
}
