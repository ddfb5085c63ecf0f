/*
 * Starts child programs through posix_spawn without waiting for them. startProgram and
 * openWithDesktop both go through spawn, which merges the environment, turns both string lists
 * into pointer arrays with execArray and launches the child in a session of its own. execArray's
 * pointers do not own the text, so the lists handed to it must stay alive and unchanged until the
 * launch has returned.
 */
#include "launcher/app/process.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace vask {

namespace {

Error spawn(const std::string& path, bool searchPath, const std::vector<std::string>& arguments, const std::string& workingFolder,
            const std::vector<std::string>& environment)
{
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        bool replaced = false;
        // Names are compared with their "=" included, so an extra "HOME=/b" drops the inherited
        // "HOME=/a" but leaves "HOMEPAGE=x" alone.
        for (const std::string& extra : environment)
            replaced = replaced || text.substr(0, text.find('=') + 1) == std::string_view(extra).substr(0, extra.find('=') + 1);
        if (!replaced)
            entries.emplace_back(text);
    }
    entries.insert(entries.end(), environment.begin(), environment.end());
    std::vector<char*> envp = execArray(entries);
    // execArray needs writable strings, and the caller's list is const.
    std::vector<std::string> argumentCopies = arguments;
    std::vector<char*> argv = execArray(argumentCopies);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    // The program starts with the signals as a fresh process has them.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, so SIGPIPE is put back to its default
    // explicitly; the empty mask likewise undoes inherited blocking.
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    pid_t child = 0;
    const int result = searchPath ? posix_spawnp(&child, path.c_str(), &actions, &attributes, argv.data(), envp.data())
                                  : posix_spawn(&child, path.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself and not through errno.
    if (result != 0)
        return Error::make(path + ": " + std::strerror(result), result);
    return {};
}

} // namespace

std::vector<char*> execArray(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

Error startProgram(const std::string& path, const std::vector<std::string>& arguments, const std::string& workingFolder,
                   const std::vector<std::string>& environment)
{
    return spawn(path, false, arguments, workingFolder, environment);
}

// The program is looked up in PATH, and a failed start is dropped without a sign.
void openWithDesktop(const std::string& target)
{
    (void)spawn("xdg-open", true, {"xdg-open", target}, "", {});
}

std::string ownExecutable()
{
    char buffer[4096];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return {};
    // readlink writes no terminating null, so the length must be passed.
    return std::string(buffer, static_cast<size_t>(length));
}

} // namespace vask
