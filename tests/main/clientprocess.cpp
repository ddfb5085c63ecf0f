/*
 * Runs a program with posix_spawn, its output going into a pipe that a reader thread drains into
 * m_output until the pipe ends. The mutex guards m_output and m_eof, which the reader writes while
 * waitForOutput() and output() read; m_exited and m_exitCode are not locked, so one thread should
 * make the calls. wait() reaps the child and, unless it timed out, joins the reader, so that
 * output() is complete afterwards.
 */
#include "clientprocess.h"

#include <csignal>
#include <cstdlib>
#include <sstream>

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;


namespace {

// Sanitizer builds: the GL driver is preloaded (behind the sanitizer
// runtime, which must come first), so it stays loaded until the leak check
// and its own leaks are recognised by name.
void addSanitizedDriverEnvironment(std::vector<std::string>& env,
                                   const std::map<std::string, std::string>& overrides)
{
    const std::string runtime = sanitizerRuntime();
    if (runtime.empty())
        return;
    const std::filesystem::path driver = softwareDriverBeside(runtime);
    if (overrides.contains("LD_PRELOAD") || driver.empty())
        return;
    // An inherited LD_PRELOAD is dropped, not merged: the new value holds just the runtime and
    // then the driver.
    std::erase_if(env, [](const std::string& e) { return e.rfind("LD_PRELOAD=", 0) == 0; });
    env.push_back("LD_PRELOAD=" + runtime + " " + driver.string());
}

std::vector<std::string> makeEnvironment(const std::map<std::string, std::string>& overrides)
{
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        const std::string name = text.substr(0, text.find('='));
        // Overridden names are left out here and added at the end, so an override never competes
        // with the inherited value, and an empty one removes the variable.
        if (!overrides.contains(name))
            env.push_back(text);
    }
    // Sanitizer builds: the driver's known leak is no fault of the client.
    if (!overrides.contains("LSAN_OPTIONS")) {
        const char* options = std::getenv("LSAN_OPTIONS");
        // Inherited options stay in front, parted by a colon: "a=1" becomes
        // "a=1:suppressions=...".
        std::string value = options && *options ? std::string(options) + ":" : std::string();
        std::erase_if(env, [](const std::string& e) { return e.rfind("LSAN_OPTIONS=", 0) == 0; });
        env.push_back("LSAN_OPTIONS=" + value + "suppressions=" KVN_LSAN_SUPPRESSIONS);
        addSanitizedDriverEnvironment(env, overrides);
    }
    for (const auto& [name, value] : overrides) {
        if (!value.empty())
            env.push_back(name + "=" + value);
    }
    return env;
}

// The result points into `texts`, which must outlive it and stay unchanged until the spawn. The
// closing null tells posix_spawn where the array ends.
std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> result;
    for (std::string& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

}

ClientProcess::ClientProcess(const std::filesystem::path& workDir, std::vector<std::string> args,
                             const std::map<std::string, std::string>& env, const std::string& argv0,
                             const std::filesystem::path& executable, bool withStandardError)
{
    int pipeFds[2];
    // With O_CLOEXEC the child loses both original descriptors at exec and keeps only the dup2
    // copies, which do not carry the flag.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    if (withStandardError)
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The client starts in its work directory, as the run script does.
    const std::string dir = workDir.string();
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());

    const std::string program = executable.string();
    std::vector<std::string> argv{argv0.empty() ? program : argv0};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> envp = makeEnvironment(env);
    auto argvPointers = pointers(argv);
    auto envPointers = pointers(envp);
    const int result = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argvPointers.data(), envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must go, or the reader would never see the end of the
    // pipe and joining it would hang.
    close(pipeFds[1]);
    if (result != 0) {
        close(pipeFds[0]);
        throw std::runtime_error("cannot start " + program);
    }
    // From here on the reader owns the read end and closes it.
    m_reader = std::thread([this, fd = pipeFds[0]] { readOutput(fd); });
}

ClientProcess::~ClientProcess()
{
    // A child still running gets ten seconds to end by itself before wait() kills it.
    if (!m_exited)
        wait(std::chrono::seconds(10));
    // After a time-out wait() returns without joining, and destroying a joinable thread would
    // terminate the test program.
    if (m_reader.joinable())
        m_reader.join();
}

void ClientProcess::readOutput(int fd)
{
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count <= 0)
            break;
        // Locked only after read() returns, so a silent child does not block callers of output().
        std::lock_guard lock(m_mutex);
        m_output.append(buffer, static_cast<size_t>(count));
        m_changed.notify_all();
    }
    close(fd);
    std::lock_guard lock(m_mutex);
    m_eof = true;
    m_changed.notify_all();
}

bool ClientProcess::waitForOutput(const std::string& text, std::chrono::seconds timeout)
{
    std::unique_lock lock(m_mutex);
    // The whole output is searched, so text that came before the call or was split over two reads
    // is found. The second search tells a match from the end of the output.
    return m_changed.wait_for(lock, timeout, [&] { return m_output.find(text) != std::string::npos || m_eof; }) &&
           m_output.find(text) != std::string::npos;
}

void ClientProcess::signal(int signal)
{
    // Once the child is reaped its pid may belong to another process.
    if (!m_exited)
        kill(m_pid, signal);
}

int ClientProcess::wait(std::chrono::seconds timeout)
{
    if (m_exited)
        return m_exitCode;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
            m_exited = true;
            m_exitCode = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_exited = true;
    // A client ended by SIGTERM (15) gives 143.
    m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (m_reader.joinable())
        m_reader.join();
    return m_exitCode;
}

std::string ClientProcess::output()
{
    std::lock_guard lock(m_mutex);
    return m_output;
}

bool hasDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

std::vector<std::string> events(const std::string& output)
{
    std::vector<std::string> result;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        // Only a prefix at the line's start counts: "EVENT loaded base" yields "loaded base".
        if (line.rfind("EVENT ", 0) == 0)
            result.push_back(line.substr(6));
    }
    return result;
}
