/*
 * Starts programs with posix_spawnp and collects their results. runChild captures standard output
 * through a pipe and reaps the child itself, while startChild only hands out a pid that the caller
 * must pass to waitChild.
 */
#include "childprocess.h"

#include <cerrno>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The pointers refer into `args`, which must outlive the returned vector.
std::vector<char*> argvOf(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

int exitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A child killed by signal 9 gives 137, as in a shell.
    return 128 + WTERMSIG(status);
}

} // namespace

ChildResult runChild(const std::vector<std::string>& args)
{
    ChildResult result;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate on standard output loses the close-on-exec flag, so it alone survives into the
    // program.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    pid_t pid = 0;
    auto argv = argvOf(args);
    const int failed = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (failed) {
        ::close(pipeFds[0]);
        return result;
    }
    char buffer[4096];
    ssize_t count = 0;
    // The end of the output shows only when all write ends are closed, ours included.
    while ((count = ::read(pipeFds[0], buffer, sizeof(buffer))) > 0 || (count < 0 && errno == EINTR))
        if (count > 0)
            result.output.append(buffer, static_cast<size_t>(count));
    ::close(pipeFds[0]);
    // Reaped after the output is drained, since a child blocked on a full pipe would not exit.
    result.exitCode = waitChild(pid, true);
    return result;
}

pid_t startChild(const std::vector<std::string>& args)
{
    pid_t pid = 0;
    auto argv = argvOf(args);
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

int waitChild(pid_t pid, bool block)
{
    int status = 0;
    pid_t done = 0;
    while ((done = ::waitpid(pid, &status, block ? 0 : WNOHANG)) < 0 && errno == EINTR) {}
    if (done == pid)
        return exitCodeOf(status);
    return -1;
}
