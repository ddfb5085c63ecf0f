/*
 * Starts a program through posix_spawnp and leaves the waiting for its exit to a detached thread.
 */
#include "platform/posix/spawn.h"

#include <cerrno>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

#include "stdext/thread.h"

extern char** environ;

namespace platform {

bool spawnDetached(const std::string& program, const std::vector<std::string>& args)
{
    if (program.empty()) {
        errno = ENOENT;
        return false;
    }

    // These pointers borrow from `program` and `args`, which outlive the call below; the reserve
    // counts the program name and the closing null pointer.
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    // glibc reports a failed exec as the result, so a missing program is false.
    if (const int error = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ); error != 0) {
        errno = error;
        return false;
    }

    // The thread captures only the pid by value, so it may outlive this call.
    std::thread([pid] {
        stdext::install_signal_stack();
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
    return true;
}

} // namespace platform
